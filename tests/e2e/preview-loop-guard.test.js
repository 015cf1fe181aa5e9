// The loop guard in the preview frame, in Chromium: endless loops in a script file, an inline
// script and an event handler are stopped after a second and reported with their file and
// line, the page keeps answering, later scripts run, the pupil fixes and saves the pupil's own
// text; a loop that awaits a timer is left alone; alert works in the frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { previewFrame, readOpfsFile } from './browser-harness.js';
import { openListedFile, waitFor, waitForEditorFile } from './editor-steps.js';
import { waitForFrameLoad, withPreviewProject } from './preview-helpers.js';

const STOPPED = '반복문이 1초 넘게 끝나지 않아 멈췄습니다. 끝나는 조건을 확인해 보세요.';

const entries = (page) => page.$$eval('#console-logs .log-item', (items) => items.map((item) => item.innerText));

async function waitForEntry(page, pattern, what, timeout = 15000) {
  return waitFor(async () => (await entries(page)).find((text) => pattern.test(text)), what, timeout);
}

// A click from a timer of the frame, so a handler that keeps the frame busy (or in dialogs)
// does not hold up the test's own call.
const clickLater = (frame, selector) =>
  frame.evaluate((selector) => setTimeout(() => document.querySelector(selector).click()), selector);

const stoppedAt = (file, line) => new RegExp(`^\\[${file}\\] ${line}번째 줄\\n❌ .*${STOPPED}$`);

test('an endless while in a script file is stopped on its line; the page answers; the fix is saved as written', async () => {
  const files = {
    'index.html': [
      '<!doctype html>',
      '<html><head><title>game</title></head><body>',
      '<button id="again" onclick="document.title = \'clicked\'">again</button>',
      '<script src="game.js"></script>',
      '<script>console.log("after game.js");</script>',
      '</body></html>',
    ].join('\n'),
    'game.js': 'let i = 0;\nwhile (true) {\n  i++;\n}\n',
  };
  await withPreviewProject(files, async ({ page, frame }) => {
    const entry = await waitForEntry(page, /반복문이/, 'the stop report');
    assert.match(entry, stoppedAt('game\\.js', 2));
    await waitForEntry(page, /^📢 after game\.js$/, 'the next script');

    // The page and the frame still answer.
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    await frame().click('#again');
    await waitFor(async () => (await frame().title()) === 'clicked', 'the frame\'s button');

    // The pupil fixes the loop and saves; the disk gets the pupil's text, not the guarded one.
    const fixed = 'let i = 0;\nwhile (i < 3) {\n  i++;\n}\nconsole.log("fixed", i);\n';
    await page.click('#btn-toggle-edit');
    await openListedFile(page, 'game.js');
    await waitForEditorFile(page, 'game.js');
    await page.evaluate((text) => window.monaco.editor.getEditors()[0].getModel().setValue(text), fixed);
    await page.click('#btn-save-file');
    await waitFor(
      async () => (await readOpfsFile(page, 'preview-project', 'game.js'))?.toString('utf8') === fixed,
      'the saved file',
    );
    await waitForEntry(page, /^📢 fixed 3$/, 'the fixed script\'s output');
    // What the virtual server serves is guarded; what the folder holds is not.
    const served = await (await previewFrame(page)).evaluate(() => fetch('game.js').then((response) => response.text()));
    assert.notEqual(served, fixed);
    assert.equal(served.split('\n').length, fixed.split('\n').length);
  });
});

test('for(;;) in an inline script and do…while in an onclick are stopped, and later scripts run', async () => {
  const files = {
    'index.html': [
      '<!doctype html>',
      '<html><head><title>inline</title></head><body>',
      '<button id="spin" onclick="let n = 0; do { n++; } while (true)">spin</button>',
      '<script>',
      'let count = 0;',
      'for (;;) count++;',
      '</script>',
      '<script>console.log("second script");</script>',
      '<script type="module">console.log("module after");</script>',
      '</body></html>',
    ].join('\n'),
  };
  await withPreviewProject(files, async ({ page, frame }) => {
    const inline = await waitForEntry(page, /반복문이/, 'the inline stop');
    assert.match(inline, stoppedAt('index\\.html', 6));
    await waitForEntry(page, /^📢 second script$/, 'the second script');
    await waitForEntry(page, /^📢 module after$/, 'the module script');

    await clickLater(frame(), '#spin');
    await waitFor(
      async () => (await entries(page)).filter((text) => text.includes(STOPPED)).length === 2,
      'the handler\'s stop',
    );
    const handler = (await entries(page)).filter((text) => text.includes(STOPPED))[1];
    assert.match(handler, stoppedAt('index\\.html', 3));
    // The frame goes on answering clicks and scripts.
    assert.equal(await frame().evaluate(() => document.title), 'inline');
  });
});

test('a loop that awaits a timer runs for 3 s untouched', async () => {
  const files = {
    'index.html': '<!doctype html><html><head></head><body><script src="wait.js"></script></body></html>',
    'wait.js': [
      'const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));',
      'async function main() {',
      '  const started = Date.now();',
      '  let rounds = 0;',
      '  while (Date.now() - started < 3000) {',
      '    await sleep(10);',
      '    rounds++;',
      '  }',
      '  console.log("done after", Date.now() - started >= 3000, rounds > 10);',
      '}',
      'main();',
    ].join('\n'),
  };
  await withPreviewProject(files, async ({ page }) => {
    await waitForEntry(page, /^📢 done after/, 'the end of the waiting loop');
    const shown = await entries(page);
    assert.deepEqual(shown, ['📢 done after true true'], `console: ${JSON.stringify(shown)}`);
  });
});

test('alert in the preview shows its text; an endless alert loop ends after a second in dialogs', async () => {
  const files = {
    'index.html': [
      '<!doctype html>',
      '<html><head></head><body>',
      '<button id="nag" onclick="for (;;) alert(\'again\')">nag</button>',
      '<script>alert("정답이에요!"); console.log("answer", typeof prompt("이름?"));</script>',
      '</body></html>',
    ].join('\n'),
  };
  await withPreviewProject(
    files,
    async ({ page, frame, dialogs }) => {
      await waitForEntry(page, /^📢 answer/, 'the prompt\'s answer');
      assert.deepEqual(dialogs.slice(0, 2), [
        { type: 'alert', message: '정답이에요!' },
        { type: 'prompt', message: '이름?' },
      ]);
      // Without allow-modals prompt() gives null at once.
      assert.deepEqual(await entries(page), ['📢 answer string']);

      // Each alert takes 300 ms to answer: the loop is stopped once a second has gone by.
      page.answerDialog = () => {
        const until = Date.now() + 300;
        while (Date.now() < until);
        return true;
      };
      await clickLater(frame(), '#nag');
      const entry = await waitForEntry(page, /반복문이/, 'the stop of the alert loop');
      assert.match(entry, stoppedAt('index\\.html', 3));
      const nags = dialogs.filter((dialog) => dialog.message === 'again').length;
      assert.ok(nags >= 3 && nags <= 6, `alerts before the stop: ${nags}`);
    },
    { waitForFrame: false },
  );
});
