// HTML checks on both roads (Chromium; the window, where the host answers the virtual server
// by asking the page): the mistakes in the project's pages show in the console at each load
// of the preview (a place line and a "💡" line, at most 20 per file), a missing file is named
// once with its place and not again by the preview, and the open page's mistakes are marked in
// the editor with the same Korean text in their hover, following the typing and the files made.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  checkProject,
  expectedEntries,
  expectedMarkers,
  readCheckConsole,
  readMarkers,
  typedMistake,
  withOwner,
} from './html-check-cases.js';
import { onEachRoad } from './roads.js';
import { editor, messages, preview } from './views.js';

const sameEntries = (shown, loads) => JSON.stringify(shown) === JSON.stringify(Array(loads).fill(expectedEntries).flat());

// The console once the preview's load number `loads` has finished: its pictures answered too,
// which the preview would name again if it named a missing file twice.
async function consoleAfterLoads(project, loads) {
  await project.waitFor((count) => document.querySelectorAll('#console-logs .log-item').length >= count, {
    args: [expectedEntries.length * loads],
  });
  await preview(project).waitForLoad();
  return project.evaluate(readCheckConsole);
}

onEachRoad('HTML checks', (road) => {
  let project;
  before(async () => {
    project = await road.openProject('cookie-game', checkProject);
  });
  after(() => project?.close());

  test('each load of the preview shows the mistakes of every page, once, with their places', async () => {
    const first = await consoleAfterLoads(project, 1);
    assert.ok(sameEntries(first.entries, 1), `one load: ${JSON.stringify(first.entries, null, 1)}`);
    assert.deepEqual(first.rows, ['run', ...expectedEntries.map(() => 'entry')]);

    await preview(project).refresh();
    const second = await consoleAfterLoads(project, 2);
    assert.ok(sameEntries(second.entries, 2), `two loads: ${JSON.stringify(second.entries, null, 1)}`);
    assert.deepEqual(second.rows, ['run', ...expectedEntries.map(() => 'entry'), 'run', ...expectedEntries.map(() => 'entry')]);
  });

  test('the open page is marked where its mistakes are, the hover says the same, and marks follow the typing', async () => {
    await editor(project).waitForFile('index.html');
    // Monaco's own HTML service adds nothing: every mark is ours.
    assert.deepEqual(await project.evaluate(readMarkers, 'index.html'), withOwner(expectedMarkers));

    // The pointer on the first squiggle ("</h2>") shows the Korean message.
    const [, , , message] = expectedMarkers[0];
    await project.hover('#monaco-editor-container .squiggly-warning');
    await project.waitFor(
      (message) => [...document.querySelectorAll('.monaco-hover')].some((hover) => !hover.classList.contains('hidden') && hover.innerText.includes(message)),
      { args: [message] },
    );

    await editor(project).unlock();
    await editor(project).typeAtEnd(typedMistake.text);
    await project.waitFor(
      (path, wanted) => {
        const model = window.monaco.editor.getModels().find((each) => decodeURIComponent(each.uri.path) === `/${path}`);
        const shown = window.monaco.editor.getModelMarkers({ resource: model.uri }).map((marker) => [marker.owner, marker.startLineNumber, marker.startColumn, marker.endColumn, marker.message]);
        return JSON.stringify(shown) === wanted;
      },
      { args: ['index.html', JSON.stringify(withOwner([...expectedMarkers, typedMistake.marker]))] },
    );
    // The preview's next load checks the text as edited, before it is saved.
    const [typedLine, , , typedMessage] = typedMistake.marker;
    await project.waitFor(
      (wanted) => [...document.querySelectorAll('#console-logs .log-item')].some((item) => item.innerText === wanted),
      { args: [`[index.html] ${messages.lineNumber(typedLine)}\n💡 ${typedMessage}`] },
    );

    // Making the file that a link names takes that link's mark away.
    project.answerDialogs(({ type }) => (type === 'prompt' ? 'Cookie.png' : true));
    await project.click('#btn-new-file');
    const left = withOwner([...expectedMarkers.filter(([, , , text]) => !text.includes('Cookie.png')), typedMistake.marker]);
    await project.waitFor((path, wanted) => {
      const model = window.monaco.editor.getModels().find((each) => decodeURIComponent(each.uri.path) === `/${path}`);
      const shown = window.monaco.editor.getModelMarkers({ resource: model.uri }).map((marker) => [marker.owner, marker.startLineNumber, marker.startColumn, marker.endColumn, marker.message]);
      return JSON.stringify(shown) === wanted;
    }, { args: ['index.html', JSON.stringify(left)] });
    await project.settled();
    assert.deepEqual(project.dialogs(), [{ type: 'prompt', message: messages.newFilePrompt }]);
  });

  test('style sheets and style attributes are checked too: Korean lines in the console, marks in the editor and no English ones', async () => {
    const files = {
      'index.html': '<link rel="stylesheet" href="style.css">\n<h1 style="width: 100">제목</h1>',
      'style.css': 'h1 {\n  colr: red;\n}',
    };
    const unknown = messages.cssUnknownProperty('colr', 'color');
    const sheet = await road.openProject('css-checks', files);
    try {
      const wanted = [
        ['log-item check', `[index.html] ${messages.lineNumber(2)}\n💡 ${messages.cssMissingUnit('width', '100')}`],
        ['log-item check', `[style.css] ${messages.lineNumber(2)}\n💡 ${unknown}`],
      ];
      await sheet.waitFor((count) => document.querySelectorAll('#console-logs .log-item').length >= count, { args: [wanted.length] });
      await preview(sheet).waitForLoad();
      assert.deepEqual((await sheet.evaluate(readCheckConsole)).entries, wanted);

      // The place opens the style sheet, where the mark is the only one: the editor's own CSS
      // service has run on it by the time its colour decorations are drawn, and said nothing.
      await sheet.evaluate((text) => [...document.querySelectorAll('#console-logs button.log-place')].find((place) => place.textContent === text).click(), `[style.css] ${messages.lineNumber(2)}`);
      await editor(sheet).waitForFile('style.css');
      await sheet.waitFor(() => document.querySelector('#monaco-editor-container .colorpicker-color-decoration'));
      assert.deepEqual(await sheet.evaluate(readMarkers, 'style.css'), [['tolami-html', 2, 3, 7, unknown]]);
      assert.equal(await sheet.evaluate(() => window.monaco.languages.css.cssDefaults.options.validate), false);
    } finally {
      await sheet.close();
    }
  });
});
