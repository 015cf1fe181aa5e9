// No storm of dialogs while typing: a page that greets with alert (and asks with confirm and
// prompt) shows its real dialogs when the project opens and when the pupil runs it (다시
// 실행), but while the pupil types, the reloads after each pause tell them as a note over the
// frame and as console lines instead, answered as dismissed.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { onEachRoad } from './roads.js';
import { consolePanel, editor, messages } from './views.js';
import { poll } from './wait.js';

const files = {
  'index.html': '<!doctype html><html><head></head><body><p>hi</p><script src="script.js"></script></body></html>\n',
  'script.js': "alert('환영해요!');\nconsole.log('answer', confirm('계속할까요?'));\nconsole.log('name', prompt('이름은?'));\n",
};
const shown = [
  { type: 'alert', message: '환영해요!' },
  { type: 'confirm', message: '계속할까요?' },
  { type: 'prompt', message: '이름은?' },
];
const quiet = (kind, text) => messages.quietDialogLine(kind, text);

// In one read of the page: the latest run's console entries (after the last run line), the
// note over the frame as the pupil sees it, and the time of the last edit.
function lastRun() {
  const entries = [...document.querySelectorAll('#console-logs > *')];
  const start = entries.findLastIndex((entry) => entry.classList.contains('log-run'));
  const note = document.getElementById('preview-dialog-note');
  return {
    lines: entries.slice(start + 1).filter((entry) => entry.classList.contains('log-item')).map((entry) => entry.textContent),
    note: {
      shown: note.getClientRects().length > 0 && getComputedStyle(note).visibility !== 'hidden',
      text: note.textContent,
      pointerEvents: getComputedStyle(note).pointerEvents,
    },
    lastEdit: window.lastEdit,
  };
}

onEachRoad('quiet dialogs', (road) => {
  test('typing into a page that alerts at load shows no dialog; 다시 실행 shows them once', async () => {
    const project = await road.openHome('quiet-dialogs', files);
    try {
      project.answerDialogs(({ type }) => (type === 'prompt' ? '하늘' : true));
      await project.chooseFolder();
      // Opening the project runs the page: its three dialogs, as they are, answered.
      await project.waitForDialog(3);
      assert.deepEqual(project.dialogs(), shown);
      await poll(async () => (await consolePanel(project).lines()).includes('📢 name 하늘'), 'the opening run to its end');
      assert.ok((await consolePanel(project).lines()).includes('📢 answer true'), 'the confirm accepted');
      await editor(project).waitForFile('index.html');

      await editor(project).unlock();
      await project.click('#monaco-editor-container .view-lines');
      await project.evaluate(() => {
        window.monaco.editor.getEditors()[0].getModel().onDidChangeContent(() => {
          window.lastEdit = Date.now();
        });
      });
      await project.press('Control+End');
      // A pupil's pace: the preview reloads in most of the pauses.
      await project.type('<p>우리 반</p>', { delay: 400 });
      await poll(async () => (await consolePanel(project).lines()).filter((line) => line === quiet('alert', '환영해요!')).length >= 3, 'quiet alerts');
      // The reload after the last key has run its whole script: its address is stamped later
      // than the last edit, and its run (the entries since the console's last run line) ends.
      const last = await poll(async () => {
        const stamp = await project.frameEvaluate(() => Number(new URL(location.href).searchParams.get('t')));
        const seen = await project.evaluate(lastRun);
        return stamp > seen.lastEdit && seen.lines.at(-1) === '📢 name null' && seen;
      }, 'the reload after the last key to its end');
      assert.equal(project.dialogs().length, 3, `no dialog while typing: ${JSON.stringify(project.dialogs().slice(3))}`);
      assert.deepEqual(last.lines.slice(-5), [
        quiet('alert', '환영해요!'),
        quiet('confirm', '계속할까요?'),
        '📢 answer false',
        quiet('prompt', '이름은?'),
        '📢 name null',
      ]);
      assert.deepEqual(last.note, { shown: true, text: messages.quietDialogNote('prompt', '이름은?'), pointerEvents: 'none' }, 'the note over the frame');

      await project.click('#btn-refresh-preview');
      await project.waitForDialog(6);
      assert.deepEqual(project.dialogs().slice(3), shown);
      await poll(async () => (await consolePanel(project).lines()).at(-1) === '📢 name 하늘', 'the run to its end');
      assert.equal((await project.evaluate(lastRun)).note.shown, false, 'the note goes with the run');
      assert.equal(project.dialogs().length, 6, 'the run showed each dialog once');
    } finally {
      await project.close();
    }
  });
});
