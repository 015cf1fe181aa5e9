// Console explanations in the desktop window (WebKit, the host answering the virtual server
// by asking the page): the same mistakes as in Chromium get the same lines, in this engine's
// wording of the errors, and every missing file is named once per load of the preview.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { clickInPage, pageEval, waitForPageSignal } from './desktop-harness.js';
import { openProjectWindow } from './launcher-steps.js';
import { allShown, checkEntries, checkRuns, explainProject, explanationLines, readConsole } from './explain-cases.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function settledConsole(session, loads) {
  const until = Date.now() + 30000;
  let shown = await pageEval(session, readConsole);
  while (!allShown(shown.entries, loads)) {
    if (Date.now() > until) assert.fail(`every entry ${loads} time(s); console: ${JSON.stringify(shown.entries, null, 1)}`);
    await sleep(200);
    shown = await pageEval(session, readConsole);
  }
  // late requests of the same load (a retried picture, the second fetch) would show up now
  await sleep(1000);
  return pageEval(session, readConsole);
}

describe('console explanations in the desktop window', () => {
  let app;
  let opened;

  before(async () => {
    opened = await openProjectWindow('mistakes', explainProject);
    ({ app } = opened);
  });

  after(() => opened?.close());

  test('errors get their explanation line and missing files their line, once per load, as text', async () => {
    const first = await settledConsole(app.session, 1);
    checkEntries(assert, first.entries, 1);
    checkRuns(assert, first.rows, 1);
    assert.deepEqual(first.tags, ['br', 'button', 'div', 'span'], 'nothing from the page became markup');
    assert.deepEqual(first.explanations.sort(), [...explanationLines].sort());
    // this engine's own wording was recognised
    assert.ok(first.entries.some(([, text]) => text.includes("Can't find variable: scroe")), JSON.stringify(first.entries));

    await clickInPage(app.session, '#btn-refresh-preview');
    const second = await settledConsole(app.session, 2);
    checkEntries(assert, second.entries, 2);
    checkRuns(assert, second.rows, 2);
  });

  test('a place in the console opens its file at that line', async () => {
    await pageEval(app.session, () =>
      [...document.querySelectorAll('#console-logs button.log-place')].find((button) => button.textContent === '[syntax.js] 2번째 줄').click(),
    );
    const shown = await waitForPageSignal(app.session, () => {
      const editor = window.monaco?.editor.getEditors()[0];
      const name = document.getElementById('active-tab-name').textContent;
      return name === 'syntax.js' && { name, line: editor.getPosition().lineNumber };
    });
    assert.deepEqual(shown, { name: 'syntax.js', line: 2 });
  });
});
