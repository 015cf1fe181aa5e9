// The loop guard in the preview frame, on both roads: endless loops in a script file, two
// inline scripts and an event handler are stopped after a second and reported with their file
// and line, later scripts run, the page and the frame keep answering, a loop that awaits a
// timer runs on untouched, and the pupil's fix is saved as written (what the virtual server
// serves is guarded, what the folder holds is not). Each road's real dialogs from the frame:
// alert shows its text; in Chromium, which answers every dialog, also prompt, and an endless
// alert loop ends after a second spent in dialogs.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { onEachRoad, onRoad } from './roads.js';
import { editor, fileList, messages, toolbar } from './views.js';
import { poll } from './wait.js';

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const stoppedAt = (file, line) =>
  new RegExp(`^\\[${escaped(file)}\\] ${messages.lineNumber(line)}\\n❌ .*${escaped(messages.loopStopped)}$`);
const logged = (text) => new RegExp(`^📢 ${escaped(text)}$`);

// The console's entries as shown (a place and its message on lines of their own).
const entries = (project) => project.evaluate(() => [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText));
const stops = async (project) => (await entries(project)).filter((text) => text.includes(messages.loopStopped));
const waitForEntry = (project, pattern, what) =>
  poll(async () => (await entries(project)).find((text) => pattern.test(text)), what);

// Clicks an element of the preview once the page tells the frame to, so that every call of the
// test has returned before the handler runs: a handler that keeps the frame busy holds up none
// of them, and in the window a dialog it opens does not meet WebDriver's switch back out of the
// frame (which would dismiss it).
async function clickFromPage(project, selector) {
  await project.frameEvaluate((selector) => {
    const onGo = (event) => {
      if (event.data !== 'click-now') return;
      window.removeEventListener('message', onGo);
      document.querySelector(selector).click();
    };
    window.addEventListener('message', onGo);
  }, selector);
  await project.evaluate(() => document.getElementById('preview-frame').contentWindow.postMessage('click-now', '*'));
}

// Line numbers matter: the handler's loop is on line 3, the inline loops on lines 9 and 12.
const INDEX = [
  '<!doctype html>',
  '<html><head><title>loops</title></head><body>',
  '<button id="spin" onclick="let n = 0; do { n++; } while (true)">spin</button>',
  '<button id="again" onclick="document.title = \'clicked\'">again</button>',
  '<script src="game.js"></script>',
  '<script>console.log("after game.js");</script>',
  '<script>',
  'let count = 0;',
  'for (;;) count++;',
  '</script>',
  '<script>',
  'for (;;) {}',
  '</script>',
  '<script>console.log("later script");</script>',
  '<script type="module">console.log("module after");</script>',
  '<script src="wait.js"></script>',
  '</body></html>',
].join('\n');

const GAME = 'let i = 0;\nwhile (true) {\n  i++;\n}\n';

const WAIT = [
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
].join('\n');

onEachRoad('the loop guard in the preview', (road) => {
  let project;
  before(async () => {
    project = await road.openProject('loops', { 'index.html': INDEX, 'game.js': GAME, 'wait.js': WAIT });
  });
  after(() => project?.close());

  test('the endless loops of a script file and of inline scripts are stopped on their lines; later scripts run; the page and the frame answer', async () => {
    await waitForEntry(project, logged('module after'), 'the module script');
    const stopped = await stops(project);
    assert.equal(stopped.length, 3, `console: ${JSON.stringify(await entries(project))}`);
    assert.match(stopped[0], stoppedAt('game.js', 2));
    assert.match(stopped[1], stoppedAt('index.html', 9));
    assert.match(stopped[2], stoppedAt('index.html', 12));
    const shown = await entries(project);
    for (const text of ['after game.js', 'later script', 'module after']) assert.ok(shown.includes(`📢 ${text}`), text);
    assert.equal(await project.evaluate(() => 6 * 7), 42, 'the page answers');
    assert.equal(await project.frameEvaluate(() => document.title), 'loops', 'the frame answers');
  });

  test('a loop that awaits a timer runs for 3 s untouched; nothing else is reported', async () => {
    await waitForEntry(project, /^📢 done after/, 'the end of the waiting loop');
    const shown = await entries(project);
    const expected = [
      stoppedAt('game.js', 2),
      logged('after game.js'),
      stoppedAt('index.html', 9),
      stoppedAt('index.html', 12),
      logged('later script'),
      logged('module after'),
      logged('done after true true'),
    ];
    assert.equal(shown.length, expected.length, `console: ${JSON.stringify(shown)}`);
    expected.forEach((pattern, index) => assert.match(shown[index], pattern, `console: ${JSON.stringify(shown)}`));
  });

  test('do…while in an onclick is stopped on its line; the frame answers scripts and clicks afterwards', async () => {
    await clickFromPage(project, '#spin');
    const stopped = await poll(async () => {
      const now = await stops(project);
      return now.length === 4 && now;
    }, "the handler's stop");
    assert.match(stopped[3], stoppedAt('index.html', 3));
    assert.equal(await project.frameEvaluate(() => document.title), 'loops');
    await project.frameClick('#again');
    await project.waitForFrame(() => document.title === 'clicked');
  });

  test('the pupil fixes the loop and saves: the disk gets the text as written, the preview serves it guarded', async () => {
    const fixed = 'let i = 0;\nwhile (i < 3) {\n  i++;\n}\nconsole.log("fixed", i);\n';
    await fileList(project).open('game.js');
    assert.equal(await editor(project).text(), GAME);
    await editor(project).unlock();
    await project.evaluate((text) => window.monaco.editor.getEditors()[0].getModel().setValue(text), fixed);
    await toolbar(project).save();
    await poll(async () => (await project.readFile('game.js')) === fixed, 'the fix on disk').catch(() => {});
    assert.equal(await project.readFile('game.js'), fixed);
    await waitForEntry(project, logged('fixed 3'), "the fixed script's output");
    const served = await project.waitForFrame(() => fetch('game.js').then((response) => response.text()));
    assert.notEqual(served, fixed);
    assert.equal(served.split('\n').length, fixed.split('\n').length);
  });
});

onRoad('browser', 'dialogs from the preview', (road) => {
  test('alert in the preview shows its text; an endless alert loop ends after a second in dialogs', async () => {
    const project = await road.openProject('alerts', {
      'index.html': [
        '<!doctype html>',
        '<html><head></head><body>',
        '<button id="nag" onclick="for (;;) alert(\'again\')">nag</button>',
        '<script>alert("정답이에요!"); console.log("answer", typeof prompt("이름?"));</script>',
        '</body></html>',
      ].join('\n'),
    });
    try {
      await waitForEntry(project, /^📢 answer/, "the prompt's answer");
      assert.deepEqual(project.dialogs().slice(0, 2), [
        { type: 'alert', message: '정답이에요!' },
        { type: 'prompt', message: '이름?' },
      ]);
      // Every dialog is answered at once (a prompt with its empty default).
      assert.deepEqual(await entries(project), ['📢 answer string']);

      // Each alert takes 300 ms to answer: the loop is stopped once a second has gone by.
      project.answerDialogs(() => {
        const until = Date.now() + 300;
        while (Date.now() < until);
        return true;
      });
      await clickFromPage(project, '#nag');
      const entry = await waitForEntry(project, new RegExp(escaped(messages.loopStopped)), 'the stop of the alert loop');
      assert.match(entry, stoppedAt('index.html', 3));
      const nags = project.dialogs().filter((dialog) => dialog.message === 'again').length;
      assert.ok(nags >= 3 && nags <= 6, `alerts before the stop: ${nags}`);
    } finally {
      await project.close();
    }
  });
});

onRoad('window', 'dialogs from the preview', (road) => {
  test('alert from the preview frame shows its text', async () => {
    const project = await road.openProject('alert', {
      'index.html': '<!doctype html><html><head></head><body><button id="answer" onclick="alert(\'정답이에요!\')">answer</button></body></html>',
    });
    try {
      await project.waitForFrame(() => Boolean(document.getElementById('answer')));
      await clickFromPage(project, '#answer');
      assert.deepEqual(await project.waitForDialog(1), { type: 'alert', message: '정답이에요!' });
      assert.equal(await project.evaluate(() => 1 + 1), 2);
      await project.settled();
      assert.equal(project.dialogs().length, 1);
    } finally {
      await project.close();
    }
  });
});
