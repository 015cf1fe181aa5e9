// Script marks on both roads: a syntax mistake in a .js file and in a page's inline script is
// marked in Korean at its line; the editor's JavaScript service (English) says nothing.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { onEachRoad } from './roads.js';
import { editorMarks, expectedMarks, scriptProject } from './script-marks-cases.js';
import { fileList } from './views.js';
import { poll } from './wait.js';

onEachRoad('script marks', (road) => {
  let project;
  before(async () => {
    project = await road.openProject('marks', scriptProject);
  });
  after(() => project?.close());

  test("a script's syntax mistake is marked in Korean at its line, in a .js file and in a page", async () => {
    for (const [file, line, message] of expectedMarks) {
      await fileList(project).open(file);
      const shown = await poll(async () => {
        const marks = await project.evaluate(editorMarks);
        return marks?.file === file && marks;
      }, `the marks on ${file}`);
      assert.deepEqual(shown, { file, marks: [[line, message]], serviceOff: true });
    }
  });
});
