// Places in the desktop window (WebKit): the same page shapes as in Chromium give their
// errors on the pupil's own line of the pupil's own file, and the place opens there.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { pageEval, waitForPageSignal } from './desktop-harness.js';
import { openProjectWindow } from './launcher-steps.js';
import { consoleLines, editorPlace, openPlace, placeCases, placeProject, showPage } from './place-cases.js';

describe('places in the desktop window', () => {
  let opened;

  before(async () => {
    opened = await openProjectWindow('places', placeProject);
  });

  after(() => opened?.close());

  test('errors name the pupil\'s file and line on every page shape, and open there', async () => {
    const { session } = opened.app;
    for (const [shown, places, logs = []] of placeCases) {
      if (shown !== 'index.html') await pageEval(session, showPage, shown);
      await waitForPageSignal(session, (wanted) => {
        const lines = [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText.split('\n')[0]);
        return wanted.every((line) => lines.includes(line));
      }, { args: [[...places, ...logs]], timeout: 20000 });
      for (const place of places) {
        assert.ok((await pageEval(session, openPlace, place)) > 0, place);
        const [, name, line] = /^\[(.+)\] (\d+)번째 줄$/.exec(place);
        const at = await waitForPageSignal(session, editorPlace, { args: [name] });
        assert.deepEqual(at, { name, line: Number(line) }, place);
      }
    }
    const lines = await pageEval(session, consoleLines);
    assert.ok(!lines.some((line) => /\?t=|virtual-server|:\/\//.test(line)), `no address in the console: ${lines.join('\n')}`);
  });
});
