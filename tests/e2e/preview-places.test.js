// Places in Chromium: every page shape a pupil writes (a few tags; html with a language; a
// doctype and no head; a full page; .htm and .HTML; a page in a folder) gives its errors on
// the pupil's own line of the pupil's own file, and the place opens there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './editor-steps.js';
import { withPreviewProject } from './preview-helpers.js';
import { consoleLines, editorPlace, openPlace, placeCases, placeProject, showPage } from './place-cases.js';

test('errors name the pupil\'s file and line on every page shape, and open there', async () => {
  await withPreviewProject(placeProject, async ({ page }) => {
    for (const [shown, places, logs = []] of placeCases) {
      if (shown !== 'index.html') await page.evaluate(showPage, shown);
      await waitFor(async () => {
        const lines = await page.evaluate(consoleLines);
        return [...places, ...logs].every((line) => lines.includes(line));
      }, `${shown}: ${places.join(', ')}`, 15000);
      for (const place of places) {
        assert.ok((await page.evaluate(openPlace, place)) > 0, place);
        const [, name, line] = /^\[(.+)\] (\d+)번째 줄$/.exec(place);
        await waitFor(() => page.evaluate(editorPlace, name), `${name} in the editor`);
        assert.deepEqual(await page.evaluate(editorPlace, name), { name, line: Number(line) }, place);
      }
    }
    const lines = await page.evaluate(consoleLines);
    assert.ok(!lines.some((line) => /\?t=|virtual-server|:\/\//.test(line)), `no address in the console: ${lines.join('\n')}`);
  });
});
