// Places on both roads: every page shape a pupil writes (a few tags; html with a language; a
// doctype and no head; a full page; .htm and .HTML; a page in a folder) gives its errors on
// the pupil's own line of the pupil's own file, and the place opens there.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { consoleLines, editorPlace, openPlace, placeCases, placeProject, placeText, showPage } from './place-cases.js';
import { onEachRoad } from './roads.js';

onEachRoad('places', (road) => {
  let project;
  before(async () => {
    project = await road.openProject('places', placeProject);
  });
  after(() => project?.close());

  test("errors name the pupil's file and line on every page shape, and open there", async () => {
    for (const [shown, places, logs = []] of placeCases) {
      if (shown !== 'index.html') await project.evaluate(showPage, shown);
      await project.waitFor(
        (wanted) => {
          const lines = [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText.split('\n')[0]);
          return wanted.every((line) => lines.includes(line));
        },
        { args: [[...places.map(placeText), ...logs]] },
      );
      for (const [name, line] of places) {
        assert.ok((await project.evaluate(openPlace, placeText([name, line]))) > 0, placeText([name, line]));
        assert.deepEqual(await project.waitFor(editorPlace, { args: [name] }), { name, line }, placeText([name, line]));
      }
    }
    const lines = await project.evaluate(consoleLines);
    assert.ok(!lines.some((line) => /\?t=|virtual-server|:\/\//.test(line)), `no address in the console: ${lines.join('\n')}`);
  });
});
