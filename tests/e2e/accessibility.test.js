// WCAG 2.1 A and AA: axe-core (injected through playwright, or through WebDriver in the
// window) finds no violation in any view of the page as each engine draws it; in Chromium
// also every colour of the badges and labels, and the drafts offer.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fillOpfsFolder, openFolderAndList, putStoredRecord, usePickerFolder, withPage } from './browser-harness.js';
import { onEachRoad, onRoad } from './roads.js';
import { axeViolations, describeViolations } from './accessibility.js';
import { a11yProject, a11yViews } from './accessibility-views.js';
import { waitForDraftsOffer } from './drafts-offer-steps.js';
import { waitForEditorFile } from './editor-steps.js';
import { messages } from '../../web/src/base/messages.js';

onEachRoad('accessibility', (road) => {
  test('axe finds no WCAG 2.1 A or AA violation in any view of the page', async (t) => {
    // One run of axe keeps the window's page thread busy for seconds on a loaded machine; the
    // watchdog would take that for a hung page and end it.
    const project = await road.openHome('a11y', a11yProject, { launch: { env: { TOLAMI_TEST_HANG_MS: '60000' } } });
    try {
      const steps = {
        click: (selector) => project.click(selector),
        evaluate: (fn, arg) => project.evaluate(fn, arg),
        waitFor: (fn, arg) => project.waitFor(fn, { args: [arg] }),
        // The folder choice answers with the project already (openHome).
        pickFolder: async () => {},
      };
      for (const view of a11yViews) {
        await t.test(view.name, async () => {
          await view.reach(steps);
          const violations = await axeViolations(steps.evaluate);
          assert.deepEqual(violations.map(({ id }) => id), [], describeViolations(violations));
        });
      }
    } finally {
      await project.close();
    }
  });
});

onRoad('browser', 'accessibility', () => {
  test('every colour a status badge or a recent-project label can take keeps its text at 4.5:1', async () => {
    await withPage({ shared: true }, async ({ page }) => {
      // First letters whose codes pick each of the five label colours (code modulo 5).
      for (const [index, name] of ['a', 'b', 'c', 'd', 'e'].entries()) {
        await putStoredRecord(page, 'projects', { id: name, name, handle: null, updatedAt: index });
      }
      await page.reload();
      await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
      const cards = await page.locator('#recent-list .project-card').count();
      assert.equal(cards, 5);
      const evaluate = (fn, arg) => page.evaluate(fn, arg);
      const labels = await axeViolations(evaluate, '#recent-list');
      assert.deepEqual(labels.map(({ id }) => id), [], describeViolations(labels));

      await openFolderAndList(page, 'badges', { 'index.html': '<p>hi</p>' });
      for (const color of ['green', 'blue', 'red', 'orange']) {
        await page.evaluate((color) => {
          const badge = document.getElementById('sync-status');
          badge.className = `status-badge ${color}`;
          badge.querySelector('.status-dot').className = `status-dot ${color}`;
        }, color);
        const violations = await axeViolations(evaluate, '#sync-status');
        assert.deepEqual(violations.map(({ id }) => id), [], `${color} badge: ${describeViolations(violations)}`);
      }
    });
  });

  test('the drafts offer and the line about drafts not kept keep WCAG 2.1 AA, and the offer holds the keyboard', async () => {
    await withPage({ shared: true }, async ({ page }) => {
      const evaluate = (fn, arg) => page.evaluate(fn, arg);
      await putStoredRecord(page, 'drafts', {
        id: 'folder:offered:draft:index.html',
        projectKey: 'folder:offered',
        path: 'index.html',
        text: '<p>hi</p>\n<p>더 쓴 줄</p>',
        savedAt: Date.now(),
      });
      await fillOpfsFolder(page, 'offered', { 'index.html': '<p>hi</p>', 'style.css': 'p {}' });
      await usePickerFolder(page, 'offered');
      await page.click('#btn-open-folder');
      await page.click('#modal-confirm');
      await waitForDraftsOffer(page);
      const offer = await axeViolations(evaluate, '#drafts-offer');
      assert.deepEqual(offer.map(({ id }) => id), [], describeViolations(offer));
      // Tab goes round the offer's own controls.
      const focused = [];
      for (let step = 0; step < 3; step += 1) {
        await page.keyboard.press('Tab');
        focused.push(await page.evaluate(() => document.activeElement.id || document.activeElement.value));
      }
      assert.deepEqual(focused, ['drafts-offer-discard', 'index.html', 'drafts-offer-restore']);
      await page.keyboard.press('Enter');
      await waitForEditorFile(page, 'index.html');

      // The line as it shows when drafts cannot be kept (storage-keeping.test.js makes it show).
      await page.evaluate((text) => {
        const line = document.getElementById('drafts-notice');
        line.textContent = text;
        line.classList.remove('hidden');
      }, messages.draftsNotKept);
      const notice = await axeViolations(evaluate, '#drafts-notice');
      assert.deepEqual(notice.map(({ id }) => id), [], describeViolations(notice));
    });
  });
});
