// Console explanations on both roads: a plain Korean line under the common errors of the
// previewed page (in each engine's wording of the errors), each missing file named once per
// load (with the file in other letter case when there is one), as text; a place opens its file
// at that line; and (Chromium) copying the console copies the lines with the rest.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { poll } from './wait.js';
import { allShown, checkEntries, checkRuns, explainProject, explanationLines, place, readConsole } from './explain-cases.js';
import { onEachRoad } from './roads.js';
import { messages, preview } from './views.js';

// The console once load number `loads` has shown every entry and the page's last request
// (a second fetch, 300 ms after the first) has been answered: a second naming of the same
// missing file would be there by then.
async function settledConsole(project, loads) {
  let shown;
  await poll(async () => allShown((shown = await project.evaluate(readConsole)).entries, loads), `every entry ${loads} time(s)`).catch(
    (error) => assert.fail(`${error.message}\nconsole: ${JSON.stringify(shown?.entries, null, 1)}`),
  );
  await project.waitForFrame(() => document.body?.dataset.settled === 'yes');
  return project.evaluate(readConsole);
}

onEachRoad('console explanations', (road) => {
  let project;
  before(async () => {
    project = await road.openProject('mistakes', explainProject);
  });
  after(() => project?.close());

  test('errors get their explanation line and missing files their line, once per load, as text', async () => {
    const first = await settledConsole(project, 1);
    checkEntries(assert, first.entries, 1);
    checkRuns(assert, first.rows, 1);
    assert.deepEqual(first.tags, ['br', 'button', 'div', 'span'], 'nothing from the page became markup');
    assert.deepEqual(first.explanations.sort(), [...explanationLines].sort());
    // the engine's own wording was recognised
    const wording = road.name === 'window' ? "Can't find variable: scroe" : 'scroe is not defined';
    assert.ok(first.entries.some(([, text]) => text.includes(wording)), JSON.stringify(first.entries));

    await preview(project).refresh();
    const second = await settledConsole(project, 2);
    checkEntries(assert, second.entries, 2);
    checkRuns(assert, second.rows, 2);
  });

  test('a place in the console opens its file at that line', async () => {
    await project.evaluate(
      (text) => [...document.querySelectorAll('#console-logs button.log-place')].find((button) => button.textContent === text).click(),
      place('syntax.js', 2),
    );
    const shown = await project.waitFor(() => {
      const editor = window.monaco?.editor.getEditors()[0];
      const name = document.getElementById('active-tab-name').textContent;
      return name === 'syntax.js' && { name, line: editor.getPosition().lineNumber };
    });
    assert.deepEqual(shown, { name: 'syntax.js', line: 2 });
  });

  if (road.name !== 'browser') return;
  test('copying the console copies the explanation and missing-file lines under their entries', async () => {
    const fresh = await road.openProject('mistakes-copied', explainProject);
    try {
      const { page } = fresh;
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
      const { entries } = await settledConsole(fresh, 1);
      await fresh.click('#btn-copy-console');
      await fresh.waitFor((copied) => document.getElementById('btn-copy-console').textContent === copied, { args: [messages.copied] });
      const copied = await fresh.evaluate(() => navigator.clipboard.readText());
      // The run's separator first, then the entries.
      const runLine = new RegExp(`^${messages.consoleRunStarted('TIME').replace('TIME', '\\d\\d:\\d\\d:\\d\\d')}\n`);
      assert.equal(copied.replace(runLine, ''), entries.map(([, text]) => text.trim()).join('\n'));
      const lines = copied.split('\n');
      for (const line of explanationLines) {
        const at = lines.indexOf(line);
        assert.ok(at > 0 && lines[at - 1].startsWith('❌ '), `"${line}" copied right under its error:\n${copied}`);
      }
      assert.ok(lines.includes(messages.previewFileOtherCase('img/cat.png')), copied);
    } finally {
      await fresh.close();
    }
  });
});
