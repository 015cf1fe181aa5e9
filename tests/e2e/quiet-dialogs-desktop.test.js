// No storm of dialogs while typing, in the window: the host shows the previewed page's alert
// when the project opens and when 다시 실행 runs it, but not in the reloads that follow the
// pupil's typing (real keys, a pupil's pace), which tell it in the console instead.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { pageEval, sendKeyToWindow } from './desktop-harness.js';
import { keys, openWindowProject, until, webDriverClick } from './window-steps.js';

const files = {
  'index.html': '<!doctype html><html><head></head><body><p>hi</p><script src="script.js"></script></body></html>\n',
  'script.js': "alert('환영해요!');\nconsole.log('after the alert');\n",
};

function reportedDialogs(report) {
  if (!existsSync(report)) return [];
  return readFileSync(report, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// Waits for the host's dialog number `count` and closes it with Enter.
async function answerDialog(report, count) {
  let dialogs = [];
  await until(() => (dialogs = reportedDialogs(report)).length >= count, `dialog ${count}`);
  const dialog = dialogs[count - 1];
  sendKeyToWindow(dialog.window, 'Return');
  return dialog;
}

const consoleLines = (session) => pageEval(session, () => [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.textContent));

test('typing a line into a page that alerts at load shows no dialog; 다시 실행 shows it once', async () => {
  const reports = mkdtempSync(join(tmpdir(), 'tolami-quiet-dialogs-'));
  const report = join(reports, 'dialogs.jsonl');
  const opened = await openWindowProject('quiet-dialogs', files, {
    firstFile: null,
    env: { TOLAMI_TEST_DIALOG_REPORT: report },
  });
  const { session } = opened;
  try {
    // The opening run's alert, as today; the page waits on it.
    assert.equal((await answerDialog(report, 1)).message, '환영해요!');
    await until(async () => (await consoleLines(session)).includes('📢 after the alert'), 'the opening run to its end');

    await webDriverClick(session, '#btn-toggle-edit');
    await webDriverClick(session, '#monaco-editor-container .view-lines');
    // Real keys at a pupil's pace: the preview reloads in the pauses.
    const actions = [{ type: 'keyDown', value: keys.control }, { type: 'keyDown', value: keys.end }, { type: 'keyUp', value: keys.end }, { type: 'keyUp', value: keys.control }];
    for (const key of '<p>우리 반</p>') actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key }, { type: 'pause', duration: 400 });
    await session.performActions([{ type: 'key', id: 'keyboard', actions }]);
    await session.releaseActions();
    await until(async () => (await consoleLines(session)).filter((line) => line === '💬 alert: 환영해요!').length >= 3, 'quiet alerts in the console');
    assert.equal(reportedDialogs(report).length, 1, 'no dialog while typing');
    assert.match(await pageEval(session, () => document.getElementById('preview-dialog-note').textContent), /^💬 alert: 환영해요!\n/);

    await webDriverClick(session, '#btn-refresh-preview').catch(() => {});
    assert.equal((await answerDialog(report, 2)).message, '환영해요!');
    await until(async () => (await consoleLines(session)).at(-1) === '📢 after the alert', 'the run to its end');
    assert.equal(reportedDialogs(report).length, 2, 'the run showed the alert once');
  } finally {
    await opened.close();
    rmSync(reports, { recursive: true, force: true });
  }
});
