// The save history of a file in the desktop window (WebKit, files saved by the host): saves
// listed newest first, a version compared with the editor's text, taken back as unsaved edits
// with the file on disk unchanged until the pupil saves, and the history still there after
// the page is reloaded and the project opened again.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { clickInPage, openFolderThroughModal, pageEval, waitForPageSignal } from './desktop-harness.js';
import { openProjectWindow, waitFor } from './launcher-steps.js';
import { messages } from './views.js';

const v0 = '<h1>고양이 게임</h1>';
const v1 = '<h1>고양이 게임</h1>\n<p>점수: 0</p>';
const typed = '<h1>고양이 게임</h1>\n<p>저장 안 한 줄</p>\n<p>하나 더</p>';

let opened;
let session;
const diskText = () => readFileSync(join(opened.folder, 'index.html'), 'utf8');

before(async () => {
  opened = await openProjectWindow('cat-game', { 'index.html': v0 });
  ({ session } = opened.app);
  await waitForPageSignal(session, () => window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path === '/index.html');
});

after(() => opened?.close());

function setEditorText(text) {
  return pageEval(session, (text) => {
    const editor = window.monaco.editor.getEditors()[0];
    editor.executeEdits('test', [{ range: editor.getModel().getFullModelRange(), text }]);
  }, text);
}

const historyItems = () =>
  pageEval(session, () =>
    [...document.querySelectorAll('#history-list .history-item')].map((item) => [
      item.querySelector('.history-time').textContent,
      item.querySelector('.history-kind').textContent,
      item.querySelector('.history-changes').textContent,
      item.getAttribute('aria-current') === 'true',
    ]),
  );

async function openHistory(count) {
  await clickInPage(session, '#btn-file-history');
  await waitForPageSignal(session, () => !document.getElementById('history-modal').classList.contains('hidden') && document.getElementById('history-status').textContent !== '기록을 읽는 중...');
  assert.equal((await historyItems()).length, count, JSON.stringify(await historyItems()));
}

// The chosen version's text and the editor's, once the comparison shows `original`.
function comparison(original) {
  return waitForPageSignal(
    session,
    (original) => {
      const model = window.monaco.editor.getDiffEditors().at(-1)?.getModel();
      return model?.original.getValue() === original && document.querySelector('#history-diff .monaco-diff-editor')
        ? { original: model.original.getValue(), modified: model.modified.getValue() }
        : null;
    },
    { args: [original] },
  );
}

const closedPanel = () => waitForPageSignal(session, () => document.getElementById('history-modal').classList.contains('hidden'));

test('saves are listed, compared, and one taken back stays an unsaved edit until it is saved', async () => {
  await clickInPage(session, '#btn-toggle-edit');
  await setEditorText(v1);
  await clickInPage(session, '#btn-save-file');
  await waitFor(() => diskText() === v1, 'the save on disk');
  // The page hears of the save after the file is written.
  await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');

  await openHistory(2);
  assert.deepEqual(await historyItems(), [
    ['방금', '저장', '+1줄 −0줄', true],
    ['방금', '열었을 때', '+1줄 −0줄', false],
  ]);
  await comparison(v1);
  await clickInPage(session, '#btn-history-close');
  await closedPanel();

  // Unsaved typing, then the opening text taken back over it.
  await setEditorText(typed);
  await openHistory(2);
  await clickInPage(session, '#history-list li:nth-child(2) .history-item');
  assert.deepEqual(await comparison(v0), { original: v0, modified: typed });
  await clickInPage(session, '#btn-history-restore');
  await closedPanel();

  assert.equal(await pageEval(session, () => window.monaco.editor.getEditors()[0].getModel().getValue()), v0);
  assert.equal(await pageEval(session, () => document.getElementById('btn-save-file').textContent), messages.saveButtonUnsaved);
  assert.equal(diskText(), v1, 'nothing written before saving');
  await openHistory(3);
  assert.deepEqual((await historyItems())[0], ['방금', messages.historyKinds.unsaved, '+2줄 −1줄', true]);
  assert.deepEqual(await comparison(typed), { original: typed, modified: v0 });
  await clickInPage(session, '#btn-history-close');
  await closedPanel();

  await clickInPage(session, '#btn-save-file');
  await waitFor(() => diskText() === v0, 'the version saved');
  await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');
});

test('the history is still there after the page is reloaded and the project opened again', async () => {
  await pageEval(session, () => {
    setTimeout(() => window.location.reload(), 0);
  });
  await waitForPageSignal(session, () => document.documentElement.dataset.pageReady === 'true' && !document.querySelector('#workspace-view:not(.hidden)'));
  await openFolderThroughModal(session);
  await waitForPageSignal(session, () => window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path === '/index.html');
  await openHistory(4);
  assert.deepEqual(
    (await historyItems()).map(([, kind]) => kind),
    ['저장', '저장 전 편집', '저장', '열었을 때'],
  );
  await comparison(v0);
});
