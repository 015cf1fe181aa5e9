// The save history of a file on the browser road (OPFS folders in Chromium): saves listed
// newest first, a version compared with the editor's text, a version taken back as unsaved
// edits (the folder unchanged until the pupil saves), the history kept across a reload, a
// rename and a delete, a restored backup, and the database of the version before upgraded.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser, withPage } from './browser-harness.js';
import { makeVersion3Database } from '../../web/tests/fixtures/version3-database.js';
import { answerDraftsOffer, waitForDraftsOffer } from './drafts-offer-steps.js';
import {
  diskText,
  editorText,
  listedFiles,
  openProjectFolder,
  saveButtonText,
  waitFor,
  waitForDialogs,
  waitForEditorFile,
} from './editor-steps.js';
import { messages } from './views.js';

after(closeSharedBrowser);

// Sets the editor's whole text as typing would (the page hears it as the pupil's edit) and
// saves with the Save button, waiting until the folder has it.
async function editAndSave(page, folder, path, text) {
  await setEditorText(page, text);
  await page.click('#btn-save-file');
  await waitFor(async () => (await diskText(page, folder, path)) === text, `${path} saved`);
  // The page hears of the save (and records it) once the write is done.
  await waitFor(async () => (await saveButtonText(page)) === '저장', 'the save finished');
}

function setEditorText(page, text) {
  return page.evaluate((text) => {
    const editor = window.monaco.editor.getEditors()[0];
    const model = editor.getModel();
    editor.executeEdits('test', [{ range: model.getFullModelRange(), text }]);
  }, text);
}

// The history list as the pupil reads it: [time, kind, changes] per item, and which is chosen.
function historyItems(page) {
  return page.$$eval('#history-list .history-item', (items) =>
    items.map((item) => ({
      time: item.querySelector('.history-time').textContent,
      kind: item.querySelector('.history-kind').textContent,
      changes: item.querySelector('.history-changes').textContent,
      chosen: item.getAttribute('aria-current') === 'true',
    })),
  );
}

async function openHistory(page, count) {
  await page.click('#btn-file-history');
  await page.waitForSelector('#history-modal:not(.hidden)');
  await waitFor(async () => (await page.textContent('#history-status')) !== '기록을 읽는 중...', 'the versions read');
  assert.equal((await historyItems(page)).length, count, JSON.stringify(await historyItems(page)));
}

// The two texts the comparison shows: { original (the version), modified (the editor's) }.
function comparedTexts(page) {
  return page.evaluate(() => {
    const comparison = window.monaco.editor.getDiffEditors().at(-1);
    const model = comparison?.getModel();
    return model ? { original: model.original.getValue(), modified: model.modified.getValue() } : null;
  });
}

async function waitForComparison(page, original) {
  return waitFor(async () => {
    const texts = await comparedTexts(page);
    return texts?.original === original ? texts : null;
  }, 'the comparison of the chosen version');
}

const v0 = '<h1>고양이 게임</h1>';
const v1 = '<h1>고양이 게임</h1>\n<p>점수: 0</p>';
const v2 = '<h1>고양이 게임</h1>\n<p>점수: 0</p>\n<button>시작</button>';
const typed = '<h1>고양이 게임</h1>\n<p>저장 안 한 줄</p>';

test('saves are listed newest first; a version taken back is an unsaved edit until the pupil saves it', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page } = session;
    await openProjectFolder(session, 'cat-game', { 'index.html': v0, 'style.css': 'h1 {}' });
    await page.click('#btn-toggle-edit');
    await editAndSave(page, 'cat-game', 'index.html', v1);
    await editAndSave(page, 'cat-game', 'index.html', v2);
    // Saving the same text again adds nothing.
    await page.click('#btn-save-file');
    const saves = () => session.logs.filter((entry) => entry.text.startsWith('[Manual Save]')).length;
    await waitFor(() => saves() === 3, 'the third save');

    await openHistory(page, 3);
    assert.equal(await page.textContent('#history-title'), 'index.html 저장 기록');
    assert.deepEqual(await historyItems(page), [
      { time: '방금', kind: '저장', changes: '+1줄 −0줄', chosen: true },
      { time: '방금', kind: '저장', changes: '+1줄 −0줄', chosen: false },
      { time: '방금', kind: '열었을 때', changes: '+1줄 −0줄', chosen: false },
    ]);
    // The newest is chosen at once: the same as the editor's text.
    await waitForComparison(page, v2);
    assert.equal(await page.textContent('#history-status'), messages.historySameAsNow);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-history-close');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#history-modal.hidden', { state: 'attached' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-file-history');

    // Unsaved text, then the text the file was opened with taken back over it.
    await setEditorText(page, typed);
    await openHistory(page, 3);
    await page.click('#history-list li:nth-child(3) .history-item');
    assert.deepEqual(await waitForComparison(page, v0), { original: v0, modified: typed });
    assert.equal(await page.textContent('#history-status'), '왼쪽: 방금 버전 · 오른쪽: 지금 에디터의 코드');
    assert.ok(await page.$('#history-diff .monaco-diff-editor'), 'the comparison is drawn');
    await page.click('#btn-history-restore');
    await page.waitForSelector('#history-modal.hidden', { state: 'attached' });

    assert.equal(await editorText(page), v0);
    assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);
    assert.deepEqual((await listedFiles(page)).find((file) => file.path === 'index.html').unsaved, true);
    assert.equal(await diskText(page, 'cat-game', 'index.html'), v2, 'the folder is unchanged until saving');
    assert.ok(await page.evaluate(() => document.activeElement.closest('#monaco-editor-container')), 'back in the editor');

    // The replaced unsaved text became a version of its own; undo gives it back too.
    await openHistory(page, 4);
    assert.deepEqual((await historyItems(page))[0], { time: '방금', kind: messages.historyKinds.unsaved, changes: '+1줄 −2줄', chosen: true });
    assert.deepEqual(await waitForComparison(page, typed), { original: typed, modified: v0 });
    await page.click('#btn-history-close');
    await page.waitForSelector('#history-modal.hidden', { state: 'attached' });
    await page.evaluate(() => window.monaco.editor.getEditors()[0].trigger('test', 'undo', null));
    assert.equal(await editorText(page), typed);
    await page.evaluate(() => window.monaco.editor.getEditors()[0].trigger('test', 'redo', null));

    await page.click('#btn-save-file');
    await waitFor(async () => (await diskText(page, 'cat-game', 'index.html')) === v0, 'the version saved');
    assert.equal(session.dialogs.length, 0, JSON.stringify(session.dialogs));
  });
});

test('a locked editor is unlocked by taking a version back; keyboard only, from the list to the editor', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page } = session;
    await openProjectFolder(session, 'keys-game', { 'index.html': v0 });
    await page.click('#btn-toggle-edit');
    await editAndSave(page, 'keys-game', 'index.html', v1);
    await page.click('#btn-toggle-edit');
    assert.equal(await page.textContent('#btn-toggle-edit'), messages.unlockButton, 'locked again');

    await page.focus('#btn-file-history');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#history-modal:not(.hidden)');
    await waitFor(async () => (await page.$$('#history-list .history-item')).length === 2, 'two versions');
    // Tab reaches the list; arrows go through it, choosing as they go.
    await page.focus('#history-list li:first-child .history-item');
    await page.keyboard.press('ArrowDown');
    await waitForComparison(page, v0);
    assert.deepEqual((await historyItems(page)).map((item) => item.chosen), [false, true]);
    assert.equal(await page.evaluate(() => document.activeElement.closest('li') === document.querySelector('#history-list li:nth-child(2)')), true);
    // Back up past the first version and the close button to the restore button.
    for (let step = 0; step < 3; step += 1) await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-history-restore');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#history-modal.hidden', { state: 'attached' });

    assert.equal(await page.textContent('#btn-toggle-edit'), messages.lockButton, 'unlocked');
    assert.equal(await editorText(page), v0);
    assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);
    await page.keyboard.type('!');
    assert.equal(await editorText(page), `!${v0}`, 'the editor has the keyboard and takes typing');
    assert.equal(await diskText(page, 'keys-game', 'index.html'), v1);
  });
});

test('the history stays across a reload, moves with a rename, survives a delete and records a restored backup', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page } = session;
    await openProjectFolder(session, 'dog-game', { 'index.html': v0, 'game.js': 'let x = 1;' });
    await page.click('#btn-toggle-edit');
    await page.click('#file-list .file-item:has(.file-name[title="game.js"])');
    await waitForEditorFile(page, 'game.js');
    await editAndSave(page, 'dog-game', 'game.js', 'let x = 2;');
    await page.click('#btn-save-backup');
    await waitFor(async () => (await page.textContent('#backup-status')).includes('백업 완료'), 'the backup');
    await editAndSave(page, 'dog-game', 'game.js', 'let x = 3;');

    // The page reloaded and the project opened again: the history is still there.
    await page.reload();
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    await openProjectFolder(session, 'dog-game', null);
    await page.click('#file-list .file-item:has(.file-name[title="game.js"])');
    await waitForEditorFile(page, 'game.js');
    await openHistory(page, 3);
    await page.click('#btn-history-close');

    // Renamed: the history goes along.
    page.answerDialog = (dialog) => (dialog.type() === 'prompt' ? 'play.js' : true);
    await page.click('#btn-rename-file');
    await waitForEditorFile(page, 'play.js');
    await openHistory(page, 3);
    await waitForComparison(page, 'let x = 3;');
    await page.click('#btn-history-close');

    // Deleted, then made again under that name: the history is found again.
    page.answerDialog = () => true;
    await page.click('#btn-delete-file');
    await waitFor(async () => !(await listedFiles(page)).some((file) => file.path === 'play.js'), 'play.js deleted');
    page.answerDialog = (dialog) => (dialog.type() === 'prompt' ? 'play.js' : true);
    await page.click('#btn-new-file');
    await waitForEditorFile(page, 'play.js');
    await openHistory(page, 3);
    await page.click('#btn-history-close');

    // The backup restored: what it wrote is the newest version.
    page.answerDialog = () => true;
    await page.click('#btn-restore-backup');
    await waitFor(async () => (await page.textContent('#backup-status')).includes('복원 완료'), 'the restore');
    await page.click('#file-list .file-item:has(.file-name[title="game.js"])');
    await waitForEditorFile(page, 'game.js');
    await openHistory(page, 1);
    assert.equal((await historyItems(page))[0].kind, messages.historyKinds.backup);
    await waitForComparison(page, 'let x = 2;');
    await page.click('#btn-history-close');
  });
});

test('a file with no saves says how its history begins', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page } = session;
    await openProjectFolder(session, 'new-game', { 'index.html': v0 });
    await openHistory(page, 0);
    assert.equal(
      await page.textContent('#history-status'),
      '아직 기록이 없습니다. 파일을 저장할 때마다 그때의 코드가 여기에 남습니다.',
    );
    assert.equal(await page.$eval('#btn-history-restore', (button) => button.disabled), true);
  });
});

test('an image has no history: the pupil is told why', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page } = session;
    const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    await openProjectFolder(session, 'picture-game', { 'index.html': v0, 'cat.png': png });
    await page.click('#file-list .file-item:has(.file-name[title="cat.png"])');
    await page.waitForSelector('#image-preview-container:not(.hidden)');
    await page.click('#btn-file-history');
    assert.deepEqual(await waitForDialogs(session, 1), {
      type: 'alert',
      message: '기록은 HTML, CSS, JS 같은 글자 파일을 열었을 때 볼 수 있습니다.',
    });
    assert.ok(await page.$('#history-modal.hidden'));
  });
});

test('the database of the version before is upgraded with its projects, backups and drafts kept', async () => {
  await withPage({ waitReady: false, path: '/manifest.webmanifest' }, async (session) => {
    const { page } = session;
    // The database as the version before left it, made before the page ever opens it.
    await page.evaluate(makeVersion3Database, {
      projects: { id: 'old-game', name: 'old-game', handle: null, updatedAt: Date.now() },
      backups: {
        id: 'folder:old-game:slot:1',
        projectKey: 'folder:old-game',
        slot: '1',
        projectName: 'old-game',
        savedAt: Date.now(),
        files: { 'index.html': '<p>백업</p>' },
      },
      drafts: {
        id: 'folder:old-game:draft:index.html',
        projectKey: 'folder:old-game',
        path: 'index.html',
        text: '<p>저장 안 한 글</p>',
        savedAt: Date.now(),
      },
    });
    await page.goto(`${session.url}/index.html`);
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    assert.deepEqual(await page.$$eval('.project-card-title', (titles) => titles.map((title) => title.textContent)), ['old-game']);

    // The draft comes back into the editor (asked first), the slot holds its backup.
    const opening = openProjectFolder(session, 'old-game', { 'index.html': '<p>폴더</p>' });
    assert.equal((await waitForDraftsOffer(page)).files[0].file, 'index.html 되살리기');
    await page.evaluate(answerDraftsOffer, ['index.html']);
    await opening;
    await waitFor(async () => (await editorText(page)) === '<p>저장 안 한 글</p>', 'the draft back in the editor');
    assert.match(await page.textContent('#backup-slot-select option[value="1"]'), /^슬롯 1 · .+ 저장$/);

    // And saves are recorded in the new store.
    await page.click('#btn-toggle-edit');
    await page.click('#btn-save-file');
    await waitFor(async () => (await diskText(page, 'old-game', 'index.html')) === '<p>저장 안 한 글</p>', 'saved');
    await waitFor(async () => (await saveButtonText(page)) === '저장', 'the save finished');
    await openHistory(page, 2);
    assert.deepEqual((await historyItems(page)).map((item) => item.kind), [messages.historyKinds.save, messages.historyKinds.opened]);
  });
});
