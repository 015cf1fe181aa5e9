// HTML checks in Chromium: the mistakes in the project's pages show in the console at each
// load of the preview (a place line and a "💡" line, at most 20 per file), a missing file
// is named once with its place and not again by the preview, and the open page's mistakes
// are marked in the editor with the same Korean text in their hover, following the typing
// and the files made.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor, waitForEditorFile } from './editor-steps.js';
import { withPreviewProject } from './preview-helpers.js';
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

const sameEntries = (shown, loads) => JSON.stringify(shown) === JSON.stringify(Array(loads).fill(expectedEntries).flat());

async function consoleAfterLoads(page, loads) {
  let shown;
  await waitFor(
    async () => {
      shown = await page.evaluate(readCheckConsole);
      return shown.entries.length >= expectedEntries.length * loads;
    },
    `the checks of ${loads} load(s)`,
    20000,
  ).catch(() => assert.fail(`console: ${JSON.stringify(shown, null, 1)}`));
  // The frame's own requests for the files named (Cookie.png) would show up now.
  await sleep(1000);
  return page.evaluate(readCheckConsole);
}

test('each load of the preview shows the mistakes of every page, once, with their places', async () => {
  await withPreviewProject(checkProject, async ({ page }) => {
    const first = await consoleAfterLoads(page, 1);
    assert.ok(sameEntries(first.entries, 1), `one load: ${JSON.stringify(first.entries, null, 1)}`);
    assert.deepEqual(first.rows, ['run', ...expectedEntries.map(() => 'entry')]);

    await page.click('#btn-refresh-preview');
    const second = await consoleAfterLoads(page, 2);
    assert.ok(sameEntries(second.entries, 2), `two loads: ${JSON.stringify(second.entries, null, 1)}`);
    assert.deepEqual(second.rows, ['run', ...expectedEntries.map(() => 'entry'), 'run', ...expectedEntries.map(() => 'entry')]);
  });
});

test('the open page is marked where its mistakes are, the hover says the same, and marks follow the typing', async () => {
  await withPreviewProject(checkProject, async ({ page }) => {
    await waitForEditorFile(page, 'index.html');
    // Monaco's own HTML service adds nothing: every mark is ours.
    assert.deepEqual(await page.evaluate(readMarkers, 'index.html'), withOwner(expectedMarkers));

    // Hovering the "</h2>" shows the Korean message.
    const [line, column, , message] = expectedMarkers[0];
    const point = await page.evaluate(
      ([line, column]) => {
        const editor = window.monaco.editor.getEditors()[0];
        editor.revealLineInCenter(line);
        const at = editor.getScrolledVisiblePosition({ lineNumber: line, column: column + 2 });
        const box = editor.getDomNode().getBoundingClientRect();
        return { x: box.left + at.left + 2, y: box.top + at.top + at.height / 2 };
      },
      [line, column],
    );
    await page.mouse.move(point.x - 4, point.y, { steps: 5 });
    await page.mouse.move(point.x, point.y, { steps: 5 });
    await page.waitForFunction(
      (message) => [...document.querySelectorAll('.monaco-hover')].some((hover) => !hover.classList.contains('hidden') && hover.innerText.includes(message)),
      message,
      { timeout: 10000 },
    );

    await page.click('#btn-toggle-edit');
    await page.click('#monaco-editor-container .view-lines');
    await page.keyboard.press('Control+End');
    await page.keyboard.insertText(typedMistake.text);
    await waitFor(
      async () => JSON.stringify(await page.evaluate(readMarkers, 'index.html')) === JSON.stringify(withOwner([...expectedMarkers, typedMistake.marker])),
      'the typed mistake marked',
      5000,
    );
    // The preview's next load checks the text as edited, before it is saved.
    const [typedLine, , , typedMessage] = typedMistake.marker;
    await waitFor(
      async () => (await page.evaluate(readCheckConsole)).entries.some(([, text]) => text === `[index.html] ${typedLine}번째 줄\n💡 ${typedMessage}`),
      'the typed mistake in the console',
      10000,
    );

    // Making the file that a link names takes that link's mark away.
    page.answerDialog = (dialog) => (dialog.type() === 'prompt' ? 'Cookie.png' : true);
    await page.click('#btn-new-file');
    const left = withOwner([...expectedMarkers.filter(([, , , text]) => !text.includes('Cookie.png')), typedMistake.marker]);
    await waitFor(async () => JSON.stringify(await page.evaluate(readMarkers, 'index.html')) === JSON.stringify(left), 'the link\'s mark gone', 10000);
  });
});

test('style sheets and style attributes are checked too: Korean lines in the console, marks in the editor and no English ones', async () => {
  const files = {
    'index.html': '<link rel="stylesheet" href="style.css">\n<h1 style="width: 100">제목</h1>',
    'style.css': 'h1 {\n  colr: red;\n}',
  };
  const unknown = "'colr'는 CSS 속성이 아니에요. 혹시 'color'인가요?";
  await withPreviewProject(files, async ({ page }) => {
    let shown;
    await waitFor(async () => (shown = (await page.evaluate(readCheckConsole)).entries).length >= 2, 'the CSS lines');
    assert.deepEqual(shown, [
      ['log-item check', "[index.html] 2번째 줄\n💡 'width: 100'에 단위가 없어요. 예: 100px"],
      ['log-item check', `[style.css] 2번째 줄\n💡 ${unknown}`],
    ]);

    // The place opens the style sheet, where the mark is the only one.
    await page.click('#console-logs button.log-place:has-text("[style.css]")');
    await waitForEditorFile(page, 'style.css');
    await waitFor(async () => (await page.evaluate(readMarkers, 'style.css'))?.length > 0, 'the mark on style.css');
    await sleep(1000);
    assert.deepEqual(await page.evaluate(readMarkers, 'style.css'), [['tolami-html', 2, 3, 7, unknown]]);
  });
});
