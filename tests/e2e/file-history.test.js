// The save history of a file, on both roads: saves listed newest first, a version compared
// with the editor's text, a version taken back as unsaved edits (the folder unchanged until
// the pupil saves), the same with the keyboard alone, the history kept across a reload, a
// rename and a delete and a restored backup, and what is said for a file with no saves and
// for a picture. In Chromium also: the database of the version before, upgraded.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { withPage } from './browser-harness.js';
import { makeVersion3Database } from '../../web/tests/fixtures/version3-database.js';
import { historyTimeLabel } from '../../web/src/base/time-labels.js';
import { answerDraftsOffer, waitForDraftsOffer } from './drafts-offer-steps.js';
import { diskText, editorText, openProjectFolder, saveButtonText, waitFor } from './editor-steps.js';
import { onEachRoad, onRoad } from './roads.js';
import { editor, fileList, messages, toolbar } from './views.js';
import { poll } from './wait.js';

const v0 = '<h1>고양이 게임</h1>';
const v1 = '<h1>고양이 게임</h1>\n<p>점수: 0</p>';
const v2 = '<h1>고양이 게임</h1>\n<p>점수: 0</p>\n<button>시작</button>';
const typed = '<h1>고양이 게임</h1>\n<p>저장 안 한 줄</p>';
const justNow = historyTimeLabel(Date.now());
const { historyKinds: kinds, historyChanges: changes } = messages;

// The fixed words of the backup's and the restore's status lines (around the slot, the count
// and the time).
const backupDone = messages.backupSaved('SLOT', 'COUNT', 'TIME').split('COUNT')[1].split(' (')[0];
const restoreDone = messages.restoreDone('SLOT', 'COUNT').split('SLOT')[1].split(' (')[0];

const textOf = (project, selector) => project.evaluate((selector) => document.querySelector(selector).textContent, selector);
const focusedId = (project) => project.evaluate(() => document.activeElement?.id ?? null);
const focus = (project, selector) => project.evaluate((selector) => document.querySelector(selector).focus(), selector);

// Sets the editor's whole text as typing would (the page hears it as the pupil's edit).
function setEditorText(project, text) {
  return project.evaluate((text) => {
    const editor = window.monaco.editor.getEditors()[0];
    editor.executeEdits('test', [{ range: editor.getModel().getFullModelRange(), text }]);
  }, text);
}

// The page's own line that a save is done (it comes after the history has it), counted in
// the page: a save of the same text again shows nowhere else.
const countSaves = (project) =>
  project.evaluate(() => {
    window.__tolamiTestSaves = 0;
    const log = console.log;
    console.log = (...args) => {
      if (String(args[0]).startsWith('[Manual Save]')) window.__tolamiTestSaves += 1;
      log.apply(console, args);
    };
  });

// Sets the text and saves with the Save button, waiting until the folder has it and the page
// has heard of the save (and recorded it) once the write is done.
async function editAndSave(project, path, text) {
  await setEditorText(project, text);
  await toolbar(project).save();
  await poll(async () => (await project.readFile(path)) === text, `${path} saved`);
  await project.waitFor((saved) => document.getElementById('btn-save-file').textContent === saved, { args: [messages.saveButton] });
}

// The history list as the pupil reads it: time, kind and changes per item, and which is chosen.
const historyItems = (project) =>
  project.evaluate(() =>
    [...document.querySelectorAll('#history-list .history-item')].map((item) => ({
      time: item.querySelector('.history-time').textContent,
      kind: item.querySelector('.history-kind').textContent,
      changes: item.querySelector('.history-changes').textContent,
      chosen: item.getAttribute('aria-current') === 'true',
    })),
  );

async function openHistory(project, count) {
  await project.click('#btn-file-history');
  await project.waitFor(
    (loading) => !document.getElementById('history-modal').classList.contains('hidden') && document.getElementById('history-status').textContent !== loading,
    { args: [messages.historyLoading] },
  );
  const items = await historyItems(project);
  assert.equal(items.length, count, JSON.stringify(items));
}

// The two texts the comparison shows, once it is drawn for the version `original`:
// { original (the version), modified (the editor's) }.
const waitForComparison = (project, original) =>
  project.waitFor(
    (original) => {
      const model = window.monaco.editor.getDiffEditors().at(-1)?.getModel();
      return model?.original.getValue() === original && document.querySelector('#history-diff .monaco-diff-editor')
        ? { original: model.original.getValue(), modified: model.modified.getValue() }
        : null;
    },
    { args: [original] },
  );

const historyClosed = (project) => project.waitFor(() => document.getElementById('history-modal').classList.contains('hidden'));

async function closeHistory(project) {
  await project.click('#btn-history-close');
  await historyClosed(project);
}

const isUnsaved = async (project, path) => (await fileList(project).rows()).find((row) => row.path === path).unsaved;

onEachRoad('the save history of a file', (road) => {
  test('saves are listed newest first; a version taken back is an unsaved edit until the pupil saves it', async () => {
    const project = await road.openProject('cat-game', { 'index.html': v0, 'style.css': 'h1 {}' });
    try {
      // Wide enough for the comparison's two columns on either road (the window opens narrower).
      await project.setViewSize(1280, 800);
      await countSaves(project);
      await editor(project).unlock();
      await editAndSave(project, 'index.html', v1);
      await editAndSave(project, 'index.html', v2);
      // Saving the same text again adds nothing.
      await toolbar(project).save();
      await project.waitFor(() => window.__tolamiTestSaves === 3);

      await openHistory(project, 3);
      assert.equal(await textOf(project, '#history-title'), messages.historyTitle('index.html'));
      assert.deepEqual(await historyItems(project), [
        { time: justNow, kind: kinds.save, changes: changes(1, 0), chosen: true },
        { time: justNow, kind: kinds.save, changes: changes(1, 0), chosen: false },
        { time: justNow, kind: kinds.opened, changes: changes(1, 0), chosen: false },
      ]);
      // The newest is chosen at once: the same as the editor's text.
      await waitForComparison(project, v2);
      assert.equal(await textOf(project, '#history-status'), messages.historySameAsNow);
      assert.equal(await focusedId(project), 'btn-history-close');
      await project.press('Escape');
      await historyClosed(project);
      assert.equal(await focusedId(project), 'btn-file-history');

      // Unsaved text, then the text the file was opened with taken back over it.
      await setEditorText(project, typed);
      await openHistory(project, 3);
      await project.click('#history-list li:nth-child(3) .history-item');
      assert.deepEqual(await waitForComparison(project, v0), { original: v0, modified: typed });
      assert.equal(await textOf(project, '#history-status'), messages.historyComparing(justNow));
      await project.click('#btn-history-restore');
      await historyClosed(project);

      assert.equal(await editor(project).text(), v0);
      assert.equal((await toolbar(project).state()).save, messages.saveButtonUnsaved);
      assert.equal(await isUnsaved(project, 'index.html'), true);
      assert.equal(await project.readFile('index.html'), v2, 'the folder is unchanged until saving');
      assert.ok(await project.evaluate(() => document.activeElement.closest('#monaco-editor-container')), 'back in the editor');

      // The replaced unsaved text became a version of its own; undo gives it back too.
      await openHistory(project, 4);
      assert.deepEqual((await historyItems(project))[0], { time: justNow, kind: kinds.unsaved, changes: changes(1, 2), chosen: true });
      assert.deepEqual(await waitForComparison(project, typed), { original: typed, modified: v0 });
      await closeHistory(project);
      await project.evaluate(() => window.monaco.editor.getEditors()[0].trigger('test', 'undo', null));
      assert.equal(await editor(project).text(), typed);
      await project.evaluate(() => window.monaco.editor.getEditors()[0].trigger('test', 'redo', null));

      await toolbar(project).save();
      await poll(async () => (await project.readFile('index.html')) === v0, 'the version saved');
      await project.waitFor((saved) => document.getElementById('btn-save-file').textContent === saved, { args: [messages.saveButton] });
      await project.settled();
      assert.deepEqual(project.dialogs(), []);
    } finally {
      await project.close();
    }
  });

  test('a locked editor is unlocked by taking a version back; keyboard only, from the list to the editor', async () => {
    const project = await road.openProject('keys-game', { 'index.html': v0 });
    try {
      await editor(project).unlock();
      await editAndSave(project, 'index.html', v1);
      await project.click('#btn-toggle-edit');
      await project.waitFor((unlock) => document.getElementById('btn-toggle-edit').textContent === unlock, { args: [messages.unlockButton] });

      await focus(project, '#btn-file-history');
      await project.press('Enter');
      await project.waitFor(
        () => !document.getElementById('history-modal').classList.contains('hidden') && document.querySelectorAll('#history-list .history-item').length === 2,
      );
      // Tab reaches the list; arrows go through it, choosing as they go.
      await focus(project, '#history-list li:first-child .history-item');
      await project.press('ArrowDown');
      await waitForComparison(project, v0);
      assert.deepEqual((await historyItems(project)).map((item) => item.chosen), [false, true]);
      assert.equal(
        await project.evaluate(() => document.activeElement.closest('li') === document.querySelector('#history-list li:nth-child(2)')),
        true,
      );
      // Back up past the first version and the close button to the restore button.
      for (let step = 0; step < 3; step += 1) await project.press('Shift+Tab');
      assert.equal(await focusedId(project), 'btn-history-restore');
      await project.press('Enter');
      await historyClosed(project);

      assert.equal(await textOf(project, '#btn-toggle-edit'), messages.lockButton, 'unlocked');
      assert.equal(await editor(project).text(), v0);
      assert.equal((await toolbar(project).state()).save, messages.saveButtonUnsaved);
      await project.type('!');
      await poll(async () => (await editor(project).text()) !== v0, 'the typing');
      assert.equal(await editor(project).text(), `!${v0}`, 'the editor has the keyboard and takes typing');
      assert.equal(await project.readFile('index.html'), v1);
      await project.settled();
      assert.deepEqual(project.dialogs(), []);
    } finally {
      await project.close();
    }
  });

  test('the history stays across a reload, moves with a rename, survives a delete and records a restored backup', async () => {
    const project = await road.openProject('dog-game', { 'index.html': v0, 'game.js': 'let x = 1;' });
    // Renaming and making a file ask for the name; deleting and restoring ask to go on.
    project.answerDialogs(({ type }) => (type === 'prompt' ? 'play.js' : true));
    try {
      await editor(project).unlock();
      await fileList(project).open('game.js');
      await editAndSave(project, 'game.js', 'let x = 2;');
      await project.click('#btn-save-backup');
      await project.waitFor((done) => document.getElementById('backup-status').textContent.includes(done), { args: [backupDone] });
      await editAndSave(project, 'game.js', 'let x = 3;');

      // The page reloaded and the project opened again: the history is still there.
      await project.reload();
      await project.chooseFolder();
      await editor(project).waitForFile('index.html');
      await fileList(project).open('game.js');
      assert.deepEqual(project.dialogs(), [], 'nothing asked before the rename');
      await openHistory(project, 3);
      assert.deepEqual((await historyItems(project)).map((item) => item.kind), [kinds.save, kinds.save, kinds.opened]);
      await waitForComparison(project, 'let x = 3;');
      await closeHistory(project);

      // Renamed: the history goes along.
      await project.click('#btn-rename-file');
      await editor(project).waitForFile('play.js');
      await openHistory(project, 3);
      await waitForComparison(project, 'let x = 3;');
      await closeHistory(project);

      // Deleted, then made again under that name: the history is found again.
      await project.click('#btn-delete-file');
      await project.waitFor(() => ![...document.querySelectorAll('#file-list .file-name')].some((name) => name.title === 'play.js'));
      await project.click('#btn-new-file');
      await editor(project).waitForFile('play.js');
      await openHistory(project, 3);
      await closeHistory(project);

      // The backup restored: what it wrote is the newest version.
      await project.click('#btn-restore-backup');
      await project.waitFor((done) => document.getElementById('backup-status').textContent.includes(done), { args: [restoreDone] });
      await fileList(project).open('game.js');
      await openHistory(project, 1);
      assert.equal((await historyItems(project))[0].kind, kinds.backup);
      await waitForComparison(project, 'let x = 2;');
      await closeHistory(project);
      await project.settled();
      assert.deepEqual(
        project.dialogs().map(({ type }) => type),
        ['prompt', 'confirm', 'prompt', 'confirm'],
        'rename, delete, new file, restore: each asked once',
      );
    } finally {
      await project.close();
    }
  });

  test('a file with no saves says how its history begins', async () => {
    const project = await road.openProject('new-game', { 'index.html': v0 });
    try {
      await openHistory(project, 0);
      assert.equal(await textOf(project, '#history-status'), messages.historyEmpty);
      assert.equal(await project.evaluate(() => document.getElementById('btn-history-restore').disabled), true);
    } finally {
      await project.close();
    }
  });

  test('an image has no history: the pupil is told why', async () => {
    const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const project = await road.openProject('picture-game', { 'index.html': v0, 'cat.png': png });
    try {
      await project.click('#file-list .file-item .file-name[title="cat.png"]');
      await project.waitFor(() => !document.getElementById('image-preview-container').classList.contains('hidden'));
      await project.click('#btn-file-history');
      assert.deepEqual(await project.waitForDialog(1), { type: 'alert', message: messages.historyTextFileOnly });
      assert.equal(await project.evaluate(() => document.getElementById('history-modal').classList.contains('hidden')), true);
      await project.settled();
      assert.equal(project.dialogs().length, 1);
    } finally {
      await project.close();
    }
  });
});

onRoad('browser', 'the save history of a file', () => {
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
      await waitFor(async () => (await saveButtonText(page)) === messages.saveButton, 'the save finished');
      await page.click('#btn-file-history');
      await waitFor(async () => (await page.textContent('#history-status')) !== messages.historyLoading, 'the versions read');
      const kindsShown = await page.$$eval('#history-list .history-kind', (items) => items.map((item) => item.textContent));
      assert.deepEqual(kindsShown, [kinds.save, kinds.opened]);
    });
  });
});
