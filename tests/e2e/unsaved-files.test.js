// Every unsaved file in view on the browser road: three files edited are all marked in the
// list, 모두 저장 appears beside Save while two or more are unsaved and writes them all, Save
// and the badge tell about the open file alone, and undoing back to the saved text clears
// the file's mark. The window's twin is unsaved-files-desktop.test.js.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser } from './browser-harness.js';
import {
  badge,
  diskText,
  listedFiles,
  openListedFile,
  saveButtonText,
  typeAtEnd,
  waitFor,
  waitForEditorFile,
  withProject,
} from './editor-steps.js';

after(closeSharedBrowser);

const files = { 'index.html': 'home', 'script.js': 'let a;', 'style.css': 'p {}' };

const view = async (page) => ({
  save: await saveButtonText(page),
  saveAll: (await page.isVisible('#btn-save-all')) ? await page.textContent('#btn-save-all') : null,
  badge: (await badge(page)).text.trim(),
  unsaved: (await listedFiles(page)).filter((row) => row.unsaved).map((row) => row.path),
});

async function edit(page, path, text) {
  await openListedFile(page, path);
  await waitForEditorFile(page, path);
  await typeAtEnd(page, text);
}

test('three unsaved files: each marked, Save and the badge follow the open file, 모두 저장 writes the rest', async () => {
  await withProject('three-unsaved', files, async ({ page, dialogs }) => {
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, ' 1');
    assert.deepEqual(await view(page), { save: '저장*', saveAll: null, badge: '변경 사항 저장 필요', unsaved: ['index.html'] });
    await edit(page, 'style.css', ' 2');
    await edit(page, 'script.js', ' 3');
    assert.deepEqual(await view(page), {
      save: '저장*',
      saveAll: '모두 저장',
      badge: '변경 사항 저장 필요',
      unsaved: ['index.html', 'script.js', 'style.css'],
    });
    assert.deepEqual(
      await page.$$eval('#file-list .file-item.unsaved .file-unsaved', (marks) => marks.map((mark) => mark.textContent)),
      ['저장 안 됨', '저장 안 됨', '저장 안 됨'],
    );
    assert.equal(await page.getAttribute('#btn-save-all', 'aria-label'), '모두 저장: 저장하지 않은 파일 3개');

    await page.click('#btn-save-file');
    await waitFor(async () => (await diskText(page, 'three-unsaved', 'script.js')) === 'let a; 3', 'script.js on disk');
    assert.deepEqual(await view(page), {
      save: '저장',
      saveAll: '모두 저장',
      badge: '컴퓨터 파일에 저장 완료',
      unsaved: ['index.html', 'style.css'],
    });

    await openListedFile(page, 'index.html');
    await waitForEditorFile(page, 'index.html');
    assert.deepEqual((await view(page)).save, '저장*', 'the open file is unsaved again');
    assert.deepEqual((await view(page)).badge, '변경 사항 저장 필요');

    await page.click('#btn-save-all');
    await waitFor(async () => (await view(page)).unsaved.length === 0, 'every mark gone');
    assert.equal(await diskText(page, 'three-unsaved', 'index.html'), 'home 1');
    assert.equal(await diskText(page, 'three-unsaved', 'style.css'), 'p {} 2');
    assert.deepEqual(await view(page), { save: '저장', saveAll: null, badge: '컴퓨터 파일에 저장 완료', unsaved: [] });
    assert.deepEqual(dialogs, []);
  });
});

test('undoing back to the saved text clears the file mark, the star and the badge', async () => {
  await withProject('undo-to-saved', files, async ({ page }) => {
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, 'x');
    assert.deepEqual((await view(page)).unsaved, ['index.html']);
    await page.keyboard.press('Control+z');
    await waitFor(async () => (await view(page)).unsaved.length === 0, 'the mark cleared by undo');
    assert.deepEqual(await view(page), { save: '저장', saveAll: null, badge: '컴퓨터 파일에 저장 완료', unsaved: [] });

    // After a save the saved text is the new one: undoing past it makes the file unsaved.
    await typeAtEnd(page, 'y');
    await page.keyboard.press('Control+s');
    await waitFor(async () => (await diskText(page, 'undo-to-saved', 'index.html')) === 'homey', 'the save');
    await page.keyboard.press('Control+z');
    await waitFor(async () => (await view(page)).save === '저장*', 'unsaved after undoing past the save');
    await page.keyboard.press('Control+y');
    await waitFor(async () => (await view(page)).unsaved.length === 0, 'clean again at the saved text');
  });
});
