// The loop guard in the desktop window's preview frame (WebKit, the host answering the
// virtual server by asking the page): endless loops in a script file, an inline script and an
// event handler are stopped and reported with their lines, later scripts run, the window keeps
// answering, a loop that awaits a timer runs on, alert from the frame shows its text, and the
// fix is saved to disk as the pupil wrote it.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { poll } from './wait.js';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { frameEval, launchApp, openFolderThroughModal, pageEval, waitForPageSignal } from './desktop-harness.js';
import { writeProject } from './launcher-steps.js';

const STOPPED = '반복문이 1초 넘게 끝나지 않아 멈췄습니다. 끝나는 조건을 확인해 보세요.';

// Line numbers matter: the inline loop is on line 8, the handler's on line 3.
const INDEX = [
  '<!doctype html>',
  '<html><head><title>desk</title></head><body>',
  '<button id="spin" onclick="let n = 0; do { n++; } while (true)">spin</button>',
  '<button id="answer" onclick="alert(\'정답이에요!\')">answer</button>',
  '<button id="wait" onclick="waitLoop()">wait</button>',
  '<script src="game.js"></script>',
  '<script>',
  'for (;;) {}',
  '</script>',
  '<script>console.log("later script");</script>',
  '<script src="wait.js"></script>',
  '</body></html>',
].join('\n');

const GAME = 'let i = 0;\nwhile (true) {\n  i++;\n}\n';

const WAIT = [
  'const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));',
  'async function waitLoop() {',
  '  const started = Date.now();',
  '  let rounds = 0;',
  '  while (Date.now() - started < 3000) {',
  '    await sleep(10);',
  '    rounds++;',
  '  }',
  '  console.log("waited", Date.now() - started >= 3000, rounds > 10);',
  '}',
].join('\n');

const consoleEntries = () => [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText);

async function waitForEntry(session, pattern, timeout = 15000) {
  return waitForPageSignal(
    session,
    (source, flags) => {
      const pattern = new RegExp(source, flags);
      return [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText).find((text) => pattern.test(text));
    },
    { timeout, args: [pattern.source, pattern.flags] },
  );
}

const stoppedAt = (file, line) => new RegExp(`^\\[${file}\\] ${line}번째 줄\\n❌ .*${STOPPED}$`);

// Clicks a button of the preview frame once the page tells it to, so that every WebDriver
// call has returned (and the session is back in the page) before its handler runs: a
// dialog the handler opens would otherwise meet the switch back and be dismissed.
async function clickInFrame(session, id) {
  await frameEval(
    session,
    (id) => {
      const onGo = (event) => {
        if (event.data !== 'click-now') return;
        window.removeEventListener('message', onGo);
        document.getElementById(id).click();
      };
      window.addEventListener('message', onGo);
    },
    id,
  );
  await pageEval(session, () => document.getElementById('preview-frame').contentWindow.postMessage('click-now', '*'));
}

describe('loop guard in the desktop window', () => {
  let app;
  let scratch;
  let project;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-loop-guard-'));
    project = join(scratch, 'loops');
    writeProject(project, { 'index.html': INDEX, 'game.js': GAME, 'wait.js': WAIT });
    app = await launchApp({ folderToPick: project });
    await openFolderThroughModal(app.session);
    await waitForEntry(app.session, /^📢 later script$/);
  });

  after(async () => {
    await app?.quit();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test('the endless loops of a script file and an inline script are stopped on their lines; later scripts ran', async () => {
    const entries = await pageEval(app.session, consoleEntries);
    const stops = entries.filter((text) => text.includes(STOPPED));
    assert.equal(stops.length, 2, `console: ${JSON.stringify(entries)}`);
    assert.match(stops[0], stoppedAt('game\\.js', 2));
    assert.match(stops[1], stoppedAt('index\\.html', 8));
    assert.ok(entries.includes('📢 later script'));
    assert.equal(await pageEval(app.session, () => 6 * 7), 42, 'the window answers');
  });

  test('do…while in an onclick is stopped on its line and the frame answers afterwards', async () => {
    await clickInFrame(app.session, 'spin');
    await waitForPageSignal(app.session, (text) => [...document.querySelectorAll('#console-logs .log-item')].filter((item) => item.innerText.includes(text)).length === 3, {
      args: [STOPPED],
    });
    const stops = (await pageEval(app.session, consoleEntries)).filter((text) => text.includes(STOPPED));
    assert.match(stops[2], stoppedAt('index\\.html', 3));
    assert.equal(await frameEval(app.session, () => document.title), 'desk');
  });

  test('a loop that awaits a timer runs for 3 s untouched', async () => {
    await clickInFrame(app.session, 'wait');
    const entry = await waitForEntry(app.session, /^📢 waited/);
    assert.equal(entry, '📢 waited true true');
    const stops = (await pageEval(app.session, consoleEntries)).filter((text) => text.includes(STOPPED));
    assert.equal(stops.length, 3, 'no further stop');
  });

  test('alert from the preview frame shows its text', async () => {
    await clickInFrame(app.session, 'answer');
    const text = await poll(() => app.session.getAlertText().catch(() => null), 'the alert');
    assert.equal(text, '정답이에요!');
    await app.session.acceptAlert();
    assert.equal(await pageEval(app.session, () => 1 + 1), 2);
  });

  test('the pupil fixes the loop and saves: the disk gets the text as written', async () => {
    const { session } = app;
    const fixed = 'let i = 0;\nwhile (i < 3) {\n  i++;\n}\nconsole.log("fixed", i);\n';
    await pageEval(session, () => {
      const row = [...document.querySelectorAll('#file-list .file-item')].find(
        (item) => item.querySelector('.file-name')?.textContent === 'game.js',
      );
      row.click();
    });
    await waitForPageSignal(session, (text) => window.monaco?.editor.getEditors()[0]?.getModel()?.getValue() === text, {
      args: [GAME],
    });
    await pageEval(
      session,
      (text) => {
        document.getElementById('btn-toggle-edit').click();
        window.monaco.editor.getEditors()[0].getModel().setValue(text);
        document.getElementById('btn-save-file').click();
      },
      fixed,
    );
    await poll(() => readFileSync(join(project, 'game.js'), 'utf8') === fixed, 'the fix on disk').catch(() => {});
    assert.equal(readFileSync(join(project, 'game.js'), 'utf8'), fixed);
    assert.equal(await waitForEntry(session, /^📢 fixed 3$/), '📢 fixed 3');
  });
});
