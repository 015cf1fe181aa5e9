// HTML checks in the desktop window (WebKit, the host answering the virtual server by asking
// the page): the same console lines at each load as in Chromium, a missing file named once,
// and the open page's marks in the editor, with their Korean hover, following the typing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { clickElement, clickInPage, pageEval, waitForPageSignal } from './desktop-harness.js';
import { openProjectWindow } from './launcher-steps.js';
import {
  checkProject,
  expectedEntries,
  expectedMarkers,
  readCheckConsole,
  readMarkers,
  typedMistake,
  withOwner,
} from './html-check-cases.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function consoleAfterLoads(session, loads) {
  const until = Date.now() + 30000;
  let shown = await pageEval(session, readCheckConsole);
  while (shown.entries.length < expectedEntries.length * loads) {
    if (Date.now() > until) assert.fail(`the checks of ${loads} load(s); console: ${JSON.stringify(shown.entries, null, 1)}`);
    await sleep(200);
    shown = await pageEval(session, readCheckConsole);
  }
  // The frame's own requests for the files named (Cookie.png) would show up now.
  await sleep(1000);
  return pageEval(session, readCheckConsole);
}

async function until(check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Real key presses; "\n" is Enter.
async function typeKeys(session, text) {
  const actions = [];
  for (const key of text) {
    const value = key === '\n' ? '\uE007' : key;
    actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
  }
  await session.performActions([{ type: 'key', id: 'keyboard', actions }]);
  await session.releaseActions();
}

describe('HTML checks in the desktop window', () => {
  let app;
  let opened;

  before(async () => {
    opened = await openProjectWindow('cookie-game', checkProject);
    ({ app } = opened);
  });

  after(() => opened?.close());

  test('each load of the preview shows the mistakes of every page, once, with their places', async () => {
    const first = await consoleAfterLoads(app.session, 1);
    assert.deepEqual(first.entries, expectedEntries);
    assert.deepEqual(first.rows, ['run', ...expectedEntries.map(() => 'entry')]);

    await clickInPage(app.session, '#btn-refresh-preview');
    const second = await consoleAfterLoads(app.session, 2);
    assert.deepEqual(second.entries, [...expectedEntries, ...expectedEntries]);
  });

  test('the open page is marked where its mistakes are, the hover says the same, and marks follow the typing', async () => {
    const { session } = app;
    await waitForPageSignal(session, () => window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path === '/index.html', { timeout: 20000 });
    assert.deepEqual(await pageEval(session, readMarkers, 'index.html'), withOwner(expectedMarkers));

    // The pointer on the first squiggle ("</h2>") shows the Korean message.
    const squiggle = await session.findElement('css selector', '#monaco-editor-container .squiggly-warning');
    await session.performActions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: squiggle, x: -4, y: 0, duration: 100 },
          { type: 'pointerMove', origin: squiggle, x: 0, y: 0, duration: 100 },
        ],
      },
    ]);
    const [, , , message] = expectedMarkers[0];
    await until(
      () => pageEval(session, (message) => [...document.querySelectorAll('.monaco-hover')].some((hover) => !hover.classList.contains('hidden') && hover.innerText.includes(message)), message),
      'the hover with the message',
    );
    await session.releaseActions();

    await clickInPage(session, '#btn-toggle-edit');
    await clickElement(session, '#monaco-editor-container .view-lines');
    await pageEval(session, () => {
      const editor = window.monaco.editor.getEditors()[0];
      const lines = editor.getModel().getLineCount();
      editor.setPosition({ lineNumber: lines, column: editor.getModel().getLineMaxColumn(lines) });
      editor.focus();
    });
    await typeKeys(session, typedMistake.text);
    const wanted = JSON.stringify(withOwner([...expectedMarkers, typedMistake.marker]));
    await until(async () => JSON.stringify(await pageEval(session, readMarkers, 'index.html')) === wanted, 'the typed mistake marked', 5000).catch(async (error) => {
      assert.fail(`${error.message}: ${JSON.stringify(await pageEval(session, readMarkers, 'index.html'))}`);
    });
    const [typedLine, , , typedMessage] = typedMistake.marker;
    await until(
      async () => (await pageEval(session, readCheckConsole)).entries.some(([, text]) => text === `[index.html] ${typedLine}번째 줄\n💡 ${typedMessage}`),
      'the typed mistake in the console',
    );
  });
});
