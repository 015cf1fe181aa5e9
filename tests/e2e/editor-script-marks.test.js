// Script marks in Chromium: a syntax mistake in a .js file and in a page's inline script is
// marked in Korean at its line; the editor's JavaScript service (English) says nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './editor-steps.js';
import { withPreviewProject } from './preview-helpers.js';
import { editorMarks, expectedMarks, scriptProject } from './script-marks-cases.js';

test('a script\'s syntax mistake is marked in Korean at its line, in a .js file and in a page', async () => {
  await withPreviewProject(scriptProject, async ({ page }) => {
    for (const [file, line, message] of expectedMarks) {
      await page.click(`#file-list .file-item:has(.file-name[title="${file}"])`);
      await waitFor(async () => (await page.evaluate(editorMarks))?.file === file, `marks on ${file}`, 20000);
      const shown = await page.evaluate(editorMarks);
      assert.deepEqual(shown, { file, marks: [[line, message]], serviceOff: true });
    }
  });
});
