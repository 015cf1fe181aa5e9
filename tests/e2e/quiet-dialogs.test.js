// No storm of dialogs while typing, on the browser road: a page that greets with alert (and
// asks with confirm and prompt) shows its real dialogs when the pupil runs it, but while the
// pupil types, the reloads after each pause tell them as a note and console lines instead,
// answered as dismissed. The window's twin is quiet-dialogs-desktop.test.js.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser } from './browser-harness.js';
import { typeAtEnd, waitFor, withProject } from './editor-steps.js';

after(closeSharedBrowser);

const files = {
  'index.html': '<!doctype html><html><head></head><body><p>hi</p><script src="script.js"></script></body></html>\n',
  'script.js': "alert('환영해요!');\nconsole.log('answer', confirm('계속할까요?'));\nconsole.log('name', prompt('이름은?'));\n",
};

const consoleLines = (page) => page.$$eval('#console-logs .log-item', (items) => items.map((item) => item.textContent));

test('typing into a page that alerts at load shows no dialog; 다시 실행 shows them once', async () => {
  await withProject('quiet-dialogs', files, async ({ page, dialogs }) => {
    // Opening the project runs the page: its three dialogs, as they are.
    await waitFor(() => dialogs.length === 3, 'the opening run\'s dialogs');
    assert.deepEqual(dialogs.map(({ type }) => type), ['alert', 'confirm', 'prompt']);

    await page.click('#btn-toggle-edit');
    await page.click('#monaco-editor-container .view-lines');
    await page.keyboard.press('Control+End');
    // A pupil's pace: the preview reloads in most of the pauses.
    await page.keyboard.type('<p>우리 반</p>', { delay: 400 });
    await waitFor(async () => (await consoleLines(page)).filter((line) => line === '💬 alert: 환영해요!').length >= 3, 'quiet alerts');
    // The last reload's page has run its whole script.
    await waitFor(async () => (await consoleLines(page)).at(-1) === '📢 name null', 'the last run to its end');
    assert.equal(dialogs.length, 3, `no dialog while typing: ${JSON.stringify(dialogs.slice(3))}`);
    const lines = await consoleLines(page);
    assert.deepEqual(lines.slice(-5), ['💬 alert: 환영해요!', '💬 confirm: 계속할까요?', '📢 answer false', '💬 prompt: 이름은?', '📢 name null']);
    assert.ok(await page.isVisible('#preview-dialog-note'), 'the note over the frame');
    assert.match(await page.textContent('#preview-dialog-note'), /^💬 prompt: 이름은\?\n코드를 고치는 동안에는 알림 창을 띄우지 않아요/);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('preview-dialog-note')).pointerEvents), 'none');

    await page.click('#btn-refresh-preview');
    await waitFor(() => dialogs.length === 6, 'the run\'s dialogs');
    assert.deepEqual(dialogs.slice(3), [
      { type: 'alert', message: '환영해요!' },
      { type: 'confirm', message: '계속할까요?' },
      { type: 'prompt', message: '이름은?' },
    ]);
    assert.ok(await page.isHidden('#preview-dialog-note'), 'the note goes with the run');
  });
});
