// The keyboard road. On both roads (the window's keys sent as WebDriver key actions): the
// main road with keys alone, and a focus ring on every stop of Tab as each engine draws the
// page. In Chromium also: modals that hold the focus, the preview's size controls by keys,
// what screen readers are told, and less motion.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openFolderAndList, withPage } from './browser-harness.js';
import { waitForEditorFile } from './editor-steps.js';
import { checkFocusRings, keyRoadProject, ringProject, walkMainRoadWithKeys } from './keyboard-road.js';
import { onEachRoad, onRoad } from './roads.js';
import { editor, messages } from './views.js';

// keyboard-road.js's steps on a project of either road.
const keyRoad = (project) => ({
  press: (key) => project.press(key),
  type: (text) => project.type(text),
  evaluate: (fn, arg) => project.evaluate(fn, arg),
  waitFor: (fn, arg) => project.waitFor(fn, { args: [arg] }),
  waitInPreview: (fn, arg) => project.waitForFrame(fn, { args: [arg] }),
  focus: (selector) => project.evaluate((selector) => document.querySelector(selector).focus(), selector),
});

onEachRoad('the keyboard road', (road) => {
  test('the main road with keys alone: folder, style.css, unlock, type, save, preview, home', async () => {
    const project = await road.openHome('keys', keyRoadProject);
    try {
      await walkMainRoadWithKeys({ ...keyRoad(project), savedText: () => project.readFile('style.css') });
    } finally {
      await project.close();
    }
  });

  test('every stop of Tab on the home view and in the workspace shows a focus ring', async () => {
    const project = await road.openHome('rings', ringProject);
    try {
      await checkFocusRings({
        ...keyRoad(project),
        openProject: async () => {
          await project.chooseFolder();
          await editor(project).waitForFile('index.html');
        },
      });
    } finally {
      await project.close();
    }
  });
});

const focusedId = (page) => page.evaluate(() => document.activeElement?.id ?? null);

onRoad('browser', 'the keyboard road', () => {
  // [modal, its opener, the key that opens it, how to tell it is open]
  const helpIsOpen = () => !document.getElementById('help-structure-modal').classList.contains('hidden');
  const folderModalIsOpen = () => Boolean(document.getElementById('modal-confirm'));
  const modals = [
    ['help modal', '#btn-help-structure', 'Enter', helpIsOpen],
    ['folder modal', '#btn-open-folder', ' ', folderModalIsOpen],
  ];

  test('each modal takes the focus, keeps Tab and Shift+Tab inside, and Escape gives it back', async () => {
    await withPage({ shared: true }, async ({ page }) => {
      for (const [name, opener, key, isOpen] of modals) {
        await page.focus(opener);
        await page.keyboard.press(key);
        assert.ok(await page.evaluate(isOpen), `${name} opens by its key`);
        const modal = await page.evaluateHandle(() => document.activeElement.closest('[role="dialog"]'));
        assert.ok(await modal.evaluate((element) => element !== null), `${name} has the focus`);
        for (const press of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
          await page.keyboard.press(press);
          assert.ok(
            await modal.evaluate((element) => element.contains(document.activeElement)),
            `${name}: the focus stays inside after ${press}`,
          );
        }
        // A click on the dim area around the box: the next Tab still lands inside.
        await page.mouse.click(5, 300);
        if (await page.evaluate(isOpen)) {
          await page.keyboard.press('Tab');
          assert.ok(
            await modal.evaluate((element) => element.contains(document.activeElement)),
            `${name}: Tab after a click outside the box`,
          );
        } else {
          // The help modal closes on the dim area; open it again for Escape.
          await page.focus(opener);
          await page.keyboard.press(key);
        }
        await page.keyboard.press('Escape');
        assert.equal(await page.evaluate(isOpen), false, `${name} closes with Escape`);
        assert.equal(await focusedId(page), opener.slice(1), `${name} gives the focus back to its opener`);
      }
      // The folder modal closed by Escape left nothing behind: the card opens exactly one again.
      await page.keyboard.press('Enter');
      assert.equal(await page.locator('body > .modal-overlay:not(.hidden)').count(), 1);
    });
  });

  // [what is pressed on, keys, size label after, active preset]
  const sizeKeyCases = [
    ['#preview-resize-handle', ['ArrowRight', 'ArrowRight', 'ArrowDown'], '400 x 540', null],
    ['#preview-resize-handle', ['ArrowUp', 'ArrowLeft', 'ArrowLeft'], '360 x 520', null],
    ['#preview-resize-handle', Array(20).fill('ArrowLeft'), '240 x 520', null],
    ['#preview-preset-web', [' '], '820 x 560', 'preview-preset-web'],
    ['#preview-preset-mobile', ['Enter'], '360 x 640', 'preview-preset-mobile'],
    ['#preview-width-range', ['ArrowRight'], '380 x 640', null],
    ['#preview-height-range', ['ArrowLeft', 'ArrowLeft'], '380 x 600', null],
  ];

  test('the preview size answers keys: the resize handle by arrows, presets, and both sliders', async () => {
    await withPage({ shared: true }, async ({ page }) => {
      await openFolderAndList(page, 'sizes', { 'index.html': '<p>hi</p>' });
      // Showing index.html gives the editor the keyboard; the presses come after it.
      await waitForEditorFile(page, 'index.html');
      for (const [target, presses, label, active] of sizeKeyCases) {
        await page.focus(target);
        for (const press of presses) await page.keyboard.press(press);
        assert.equal(await page.textContent('#preview-size-label'), label, `${presses.join(' ')} on ${target}`);
        const pressed = await page.$$eval('.preview-presets button[aria-pressed="true"]', (buttons) =>
          buttons.map((button) => button.id),
        );
        assert.deepEqual(pressed, active ? [active] : [], `pressed preset after ${presses.join(' ')} on ${target}`);
      }
    });
  });

  test('screen readers: the editor is named by its file, status changes land in polite live regions', async () => {
    await withPage({ shared: true }, async ({ page }) => {
      assert.equal(await page.getAttribute('html', 'lang'), 'ko');
      const project = {
        'index.html': '<script src="script.js"></script>',
        'script.js': 'missingName();',
      };
      await openFolderAndList(page, 'readers', project);
      await waitForEditorFile(page, 'index.html');
      const editorLabel = () => page.getAttribute('#monaco-editor-container textarea', 'aria-label');
      assert.equal(await editorLabel(), messages.editorLabel('index.html'));
      assert.ok((await editorLabel()).includes('Ctrl+M'), 'the name says how to leave the editor');
      await page.click('#file-list .file-item:has(.file-name[title="script.js"])');
      await waitForEditorFile(page, 'script.js');
      assert.equal(await editorLabel(), messages.editorLabel('script.js'));

      // The help modal says the same about the editor's keys.
      assert.ok((await page.textContent('#help-editor-keys')).includes('Ctrl+M'));

      for (const selector of ['#sync-status', '#backup-status', '#console-announcer']) {
        assert.equal(await page.getAttribute(selector, 'role'), 'status', `${selector} is a polite live region`);
      }
      await page.waitForFunction(() => document.getElementById('console-announcer').textContent !== '');
      assert.ok((await page.textContent('#console-announcer')).startsWith(messages.consoleErrorAnnounced('[script.js]')));
      assert.match(await page.textContent('#console-announcer'), /missingName/);

      await page.click('#btn-toggle-edit');
      assert.ok((await page.textContent('#sync-status')).includes(messages.badgeUnsaved));
      await page.click('#btn-save-backup');
      // The status names the slot, the count and the time around its fixed words.
      const done = messages.backupSaved('SLOT', 'COUNT', 'TIME').split('COUNT')[1].split(' (')[0];
      await page.waitForFunction((done) => document.getElementById('backup-status').textContent.includes(done), done);
    });
  });

  test('with less motion asked for, columns collapse at once and the cursor does not blink', async () => {
    await withPage({ shared: true }, async ({ page }) => {
      const sidebarTransition = () =>
        page.$eval('#sidebar-panel', (element) => getComputedStyle(element).transitionDuration);
      assert.match(await sidebarTransition(), /^0\.24s/);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      assert.match(await sidebarTransition(), /^0s(, 0s)*$/);
      // The editor reads the wish when it is made.
      await page.reload();
      await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
      await openFolderAndList(page, 'motion', { 'index.html': '<p>hi</p>' });
      await waitForEditorFile(page, 'index.html');
      await page.click('#btn-toggle-sidebar');
      assert.equal(await page.$eval('#sidebar-panel', (element) => element.getBoundingClientRect().width), 0);
      assert.equal(
        await page.evaluate(() => window.monaco.editor.getEditors()[0].getRawOptions().cursorBlinking),
        'solid',
      );
    });
  });
});
