// Script marks in the desktop window (WebKit): the same mistakes are marked in Korean at their
// lines, and the editor's JavaScript service says nothing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { clickInPage, pageEval, waitForPageSignal } from './desktop-harness.js';
import { openProjectWindow } from './launcher-steps.js';
import { editorMarks, expectedMarks, scriptProject } from './script-marks-cases.js';

describe('script marks in the desktop window', () => {
  let opened;

  before(async () => {
    opened = await openProjectWindow('marks', scriptProject);
  });

  after(() => opened?.close());

  test('a script\'s syntax mistake is marked in Korean at its line, in a .js file and in a page', async () => {
    const { session } = opened.app;
    for (const [file, line, message] of expectedMarks) {
      const row = `#file-list .file-item:has(.file-name[title="${file}"])`;
      // The list is drawn once the project has loaded, which may come after the workspace shows.
      await waitForPageSignal(session, (selector) => Boolean(document.querySelector(selector)), { args: [row] });
      await clickInPage(session, row);
      let shown = null;
      for (const until = Date.now() + 20000; shown?.file !== file && Date.now() < until; ) {
        shown = await pageEval(session, editorMarks);
        if (shown?.file !== file) await new Promise((resolve) => setTimeout(resolve, 200));
      }
      assert.deepEqual(shown, { file, marks: [[line, message]], serviceOff: true });
    }
  });
});
