// The host's own dialogs in the desktop window: the page's alert, confirm, prompt and leave
// warning, and the folder and save choosers, with the application's name (or the chooser's
// title) and Korean buttons on an English system. The host reports each dialog it shows to
// a file (TOLAMI_TEST_DIALOG_REPORT, which also gives the window the host's dialogs while
// WebDriver drives it); the tests answer with real keys on the real dialog.
//
// While a host dialog is open WebDriver only sees "a dialog is open" and cannot answer it,
// so no WebDriver command is sent until the dialog has been answered with a key.

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  appBinary,
  appTitle,
  downloadFromPage,
  findWindows,
  launchApp,
  openFolderThroughModal,
  pageEval,
  pageSettle,
  removeTree,
  requestWindowClose,
  sendKeyToWindow,
  waitForPageSignal,
  webProcessOf,
  writeSessionBusConfig,
} from './desktop-harness.js';
import { waitFor, writeProject } from './launcher-steps.js';
import { messages } from './views.js';
import { pollTimeout } from './wait.js';

const leaveWarning = '수정된 코드가 아직 저장되지 않았습니다. 정말 나갈까요?';

let scratch;
before(() => {
  scratch = mkdtempSync(join(tmpdir(), 'tolami-dialogs-'));
});
after(() => rmSync(scratch, { recursive: true, force: true }));

let launches = 0;
// The app on an English system, reporting its dialogs to a file of its own.
async function launchReporting(options = {}) {
  const report = join(scratch, `dialogs-${++launches}.jsonl`);
  const app = await launchApp({
    ...options,
    env: { LANG: 'C.UTF-8', LANGUAGE: 'en', LC_ALL: '', TOLAMI_TEST_DIALOG_REPORT: report, ...options.env },
  });
  return { ...app, report };
}

function reportedDialogs(app) {
  if (!existsSync(app.report)) return [];
  return readFileSync(app.report, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}

// The next dialog the host reports after `seen` earlier ones.
async function nextDialog(app, seen) {
  let dialogs = [];
  await waitFor(() => (dialogs = reportedDialogs(app)).length > seen, `dialog ${seen + 1} shown`);
  return dialogs[seen];
}

// Starts `source` in the page on the next turn of its loop, so that WebDriver's call returns
// before the dialog blocks the page; the result lands in window.__answer.
function startInPage(app, source) {
  return pageEval(
    app.session,
    (source) => {
      window.__answer = 'pending';
      setTimeout(() => {
        window.__answer = new Function(`return (${source});`)();
      }, 0);
    },
    source,
  );
}

const pageAnswer = (app) =>
  waitForPageSignal(
    app.session,
    () => window.__answer !== 'pending' && { value: window.__answer === undefined ? 'undefined' : window.__answer },
  );

describe('the page\'s dialogs', () => {
  let app;
  // The watchdog's time is shortened, so that waiting past it on a dialog takes a moment.
  const hangMs = 2000;
  before(async () => {
    app = await launchReporting({ env: { TOLAMI_TEST_HANG_MS: String(hangMs) } });
  });
  after(() => app?.quit());

  const twoLines = '파일을 만들까요?\n둘째 줄: 새 파일.html';
  // [what, the page's call, keys typed into the dialog, the page's answer, report]
  const cases = [
    ['an alert closes with Enter', `alert(${JSON.stringify(twoLines)})`, ['Return'], 'undefined',
      { type: 'alert', message: twoLines, buttons: ['확인'], default: '확인', entry: null }],
    ['a confirm accepts with Enter', `confirm(${JSON.stringify(twoLines)})`, ['Return'], true,
      { type: 'confirm', message: twoLines, buttons: ['취소', '확인'], default: '확인', entry: null }],
    ['a confirm refuses with Escape', `confirm('지울까요?')`, ['Escape'], false,
      { type: 'confirm', message: '지울까요?', buttons: ['취소', '확인'], default: '확인', entry: null }],
    ['a prompt answers the typed text with Enter', `prompt('새 파일 이름', 'a.html')`, ['type:b.html', 'Return'], 'b.html',
      { type: 'prompt', message: '새 파일 이름', buttons: ['취소', '확인'], default: '확인', entry: 'a.html' }],
    ['a prompt answers its proposal untouched', `prompt('새 파일 이름', 'a.html')`, ['Return'], 'a.html',
      { type: 'prompt', message: '새 파일 이름', buttons: ['취소', '확인'], default: '확인', entry: 'a.html' }],
    ['a prompt answers null with Escape', `prompt('새 파일 이름', 'a.html')`, ['type:zz', 'Escape'], null,
      { type: 'prompt', message: '새 파일 이름', buttons: ['취소', '확인'], default: '확인', entry: 'a.html' }],
    ['an alert of the preview frame comes the same way',
      `(() => {
        const frame = document.createElement('iframe');
        frame.sandbox = 'allow-scripts allow-modals allow-same-origin';
        frame.srcdoc = '<script>alert("미리보기에서 왔어요")<\\/script>';
        document.body.append(frame);
        return 'frame added';
      })()`,
      ['Return'], 'frame added',
      { type: 'alert', message: '미리보기에서 왔어요', buttons: ['확인'], default: '확인', entry: null }],
  ];

  for (const [what, source, keys, expected, shown] of cases) {
    test(what, async () => {
      const seen = reportedDialogs(app).length;
      await startInPage(app, source);
      const dialog = await nextDialog(app, seen);
      const { window, ...rest } = dialog;
      assert.deepEqual(rest, { ...shown, title: appTitle });
      assert.ok(window > 0, 'the dialog is an X window');
      for (const key of keys) sendKeyToWindow(window, key);
      await waitFor(() => !findWindows(appTitle).includes(String(window)), 'the dialog closed');
      assert.deepEqual(await pageAnswer(app), { value: expected });
    });
  }

  test('a long message wraps inside a dialog narrower than the screen', async () => {
    const seen = reportedDialogs(app).length;
    const long = '아주 긴 설명 '.repeat(300) + 'x'.repeat(500);
    await startInPage(app, `alert(${JSON.stringify(long)})`);
    const dialog = await nextDialog(app, seen);
    assert.equal(dialog.message, long);
    const geometry = spawnSync('xdotool', ['getwindowgeometry', '--shell', String(dialog.window)], { encoding: 'utf8' });
    const width = Number(/WIDTH=(\d+)/.exec(geometry.stdout)?.[1]);
    const height = Number(/HEIGHT=(\d+)/.exec(geometry.stdout)?.[1]);
    sendKeyToWindow(dialog.window, 'Return');
    assert.ok(width > 100 && width < 900, `the dialog is ${width} px wide`);
    assert.ok(height < 1000, `the dialog is ${height} px high`);
    assert.deepEqual(await pageAnswer(app), { value: 'undefined' });
  });

  test('a page waiting on a dialog longer than the watchdog allows is not replaced', async () => {
    await pageEval(app.session, () => {
      window.__samePage = 'yes';
    });
    const seen = reportedDialogs(app).length;
    await startInPage(app, `confirm('오래 기다려요')`);
    const dialog = await nextDialog(app, seen);
    // The watchdog ends a page that leaves its probe unanswered for hangMs.
    await new Promise((resolve) => setTimeout(resolve, hangMs + 1500));
    sendKeyToWindow(dialog.window, 'Return');
    assert.deepEqual(await pageAnswer(app), { value: true });
    // Still the same page a few probes later.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const page = await pageSettle(app.session, () => ({ same: window.__samePage, search: location.search }));
    assert.deepEqual(page, { ok: true, value: { same: 'yes', search: '' } });
  });
});

// WebKit asks before leaving only a page that has had a real user gesture: a square in the
// page's top left corner that takes a click without doing anything else, and tells of it
// with an alert.
const touchPad = `(() => {
  const pad = document.createElement('div');
  pad.style.cssText = 'position: fixed; left: 0; top: 0; width: 40px; height: 40px; z-index: 2147483647';
  pad.addEventListener('click', (event) => {
    event.stopPropagation();
    setTimeout(() => alert('touched'), 0);
  }, { capture: true, once: true });
  document.body.append(pad);
})();`;

// Clicks the touch pad for real (again each second until it tells, as a first click can come
// before the page takes it) and answers its alert -> the number of dialogs seen.
async function touchPage(reporting, mainWindow, seen) {
  let clickedAt = 0;
  await waitFor(() => {
    if (reportedDialogs(reporting).length > seen) return true;
    if (Date.now() - clickedAt > 1000) {
      spawnSync('xdotool', ['mousemove', '--window', mainWindow, '30', '30']);
      spawnSync('xdotool', ['mousemove', '--window', mainWindow, '20', '20', 'click', '1']);
      clickedAt = Date.now();
    }
    return false;
  }, 'the touch pad clicked');
  const touched = await nextDialog(reporting, seen);
  assert.equal(touched.message, 'touched');
  sendKeyToWindow(touched.window, 'Return');
  await waitFor(() => !findWindows(appTitle).includes(String(touched.window)), 'the alert closed');
  return seen + 1;
}

// The main window once the answered `dialog` has gone. Both carry the app's title, and a
// page's first alert can come before the main window is shown.
function mainWindowAfter(dialog) {
  return waitFor(() => {
    const windows = findWindows(appTitle);
    return !windows.includes(String(dialog.window)) && windows[0];
  }, 'the main window alone');
}

// The app as pupils run it, without WebDriver, with the touch pad and a page script, and its
// dialogs reported. -> { app, exited, reporting, end() }
function launchWithoutDriver(script, env = {}) {
  const home = mkdtempSync(join(tmpdir(), 'tolami-leave-'));
  const reporting = { report: join(home, 'dialogs.jsonl') };
  writeFileSync(join(home, 'page-script.js'), `${touchPad}\n${script}`);
  const app = spawn('dbus-run-session', [`--config-file=${writeSessionBusConfig(home)}`, '--', appBinary], {
    env: {
      ...process.env,
      LANG: 'C.UTF-8',
      LANGUAGE: 'en',
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
      NO_AT_BRIDGE: '1',
      TOLAMI_TEST_PAGE_SCRIPT: join(home, 'page-script.js'),
      TOLAMI_TEST_DIALOG_REPORT: reporting.report,
      ...env,
    },
    detached: true,
    stdio: 'ignore',
  });
  const exited = new Promise((done) => app.once('exit', (code, signal) => done({ code, signal })));
  const end = async () => {
    if (app.exitCode === null && app.signalCode === null) {
      process.kill(-app.pid, 'SIGKILL');
      await exited;
    }
    removeTree(home);
  };
  return { app, exited, reporting, end };
}

describe('the leave warning', () => {
  // WebDriver accepts leave warnings before the host sees them, so this test runs the app as
  // pupils do, without WebDriver: a page script opens the project (the host answers the
  // folder dialog with TOLAMI_TEST_PICK_FOLDER), types into index.html and writes what the
  // editor shows into the project folder every 300 ms; real keys answer the host's dialog.
  const pageScript = (folderPath) => `(async () => {
    const until = (check) => new Promise((resolve) => {
      const tick = () => (check() ? resolve() : setTimeout(tick, 100));
      tick();
    });
    const model = () => window.monaco?.editor.getEditors()[0]?.getModel();
    await until(() => document.documentElement.dataset.pageReady === 'true');
    document.getElementById('btn-open-folder').click();
    document.getElementById('modal-confirm').click();
    await until(() => document.getElementById('active-tab-name').textContent === 'index.html' && model());
    document.getElementById('btn-toggle-edit').click();
    const editor = window.monaco.editor.getEditors()[0];
    editor.setPosition(model().getPositionAt(model().getValueLength()));
    editor.trigger('keyboard', 'type', { text: '<p>more</p>' });
    setInterval(() => {
      const state = {
        text: model().getValue(),
        saveButton: document.getElementById('btn-save-file').textContent,
        at: Date.now(),
      };
      window.__TOLAMI_HOST__
        .invoke('write_project_file', {
          folderPath: ${JSON.stringify(folderPath)},
          filePath: 'editor-state.txt',
          content: JSON.stringify(state),
        })
        .catch(() => {});
    }, 300);
  })();`;

  function editorState(project) {
    try {
      return JSON.parse(readFileSync(join(project, 'editor-state.txt'), 'utf8'));
    } catch {
      return null;
    }
  }

  test('closing with unsaved edits asks; Escape and Enter stay with the edits, the leave button closes', async () => {
    const project = join(scratch, 'leave');
    writeProject(project, { 'index.html': '<p>hi</p>' });
    const { app, exited, reporting, end } = launchWithoutDriver(pageScript(project), { TOLAMI_TEST_PICK_FOLDER: project });
    try {
      const edited = '<p>hi</p><p>more</p>';
      await waitFor(() => editorState(project)?.text === edited, 'the edit in the editor');
      assert.equal(editorState(project).saveButton, messages.saveButtonUnsaved, 'the edit is unsaved');
      const [mainWindow] = findWindows(appTitle);
      let seen = await touchPage(reporting, mainWindow, 0);
      for (const key of ['Escape', 'Return']) {
        requestWindowClose(mainWindow);
        const { window, ...shown } = await nextDialog(reporting, seen++);
        assert.deepEqual(shown, {
          type: 'beforeunload',
          title: appTitle,
          message: leaveWarning,
          buttons: ['머무르기', '나가기'],
          default: '머무르기',
          entry: null,
        });
        sendKeyToWindow(window, key);
        await waitFor(() => !findWindows(appTitle).includes(String(window)), 'the dialog closed');
        const answeredAt = Date.now();
        const state = await waitFor(() => {
          const state = editorState(project);
          return state && state.at > answeredAt && state;
        }, 'the page still reporting');
        assert.equal(app.exitCode, null, `${key} keeps the window`);
        assert.deepEqual([state.text, state.saveButton], [edited, messages.saveButtonUnsaved], `${key} keeps the edits`);
      }
      requestWindowClose(mainWindow);
      const { window } = await nextDialog(reporting, seen);
      // From the default (staying) to the leave button, then press it.
      sendKeyToWindow(window, 'Tab');
      sendKeyToWindow(window, 'Return');
      const ending = await Promise.race([exited, new Promise((done) => setTimeout(() => done('still running'), pollTimeout))]);
      assert.deepEqual(ending, { code: 0, signal: null }, 'leaving ends the application');
      assert.equal(readFileSync(join(project, 'index.html'), 'utf8'), '<p>hi</p>', 'nothing was saved');
    } finally {
      await end();
    }
  });

  // [what the page's beforeunload does, the question shown]
  const questions = [
    ["gives a text of its own", `event.returnValue = '미리보기 페이지를 떠날까요?';`, '미리보기 페이지를 떠날까요?'],
    ['only prevents the unload', '', leaveWarning],
  ];
  for (const [what, body, question] of questions) {
    test(`a page that ${what} is asked "${question}"`, async () => {
      // The alert tells the test that the page listens.
      const script = `window.addEventListener('beforeunload', (event) => { event.preventDefault(); ${body} });
        setTimeout(() => alert('ready'), 0);`;
      const { reporting, end } = launchWithoutDriver(script);
      try {
        const ready = await nextDialog(reporting, 0);
        sendKeyToWindow(ready.window, 'Return');
        const mainWindow = await mainWindowAfter(ready);
        const seen = await touchPage(reporting, mainWindow, 1);
        requestWindowClose(mainWindow);
        const dialog = await nextDialog(reporting, seen);
        assert.deepEqual([dialog.type, dialog.message], ['beforeunload', question]);
      } finally {
        await end();
      }
    });
  }
});

describe('a page process that ends under a dialog', () => {
  test('takes its dialog along, and the page brought back is watched again', async () => {
    // The page brought back asks once, then hangs: the watchdog must replace it again.
    const script = `if (location.search.includes('recovered')) {
        alert('back');
        for (;;) {}
      } else {
        setTimeout(() => confirm('before the crash'), 0);
      }`;
    const { app, reporting, end } = launchWithoutDriver(script);
    try {
      const asked = await nextDialog(reporting, 0);
      assert.equal(asked.message, 'before the crash');
      process.kill(webProcessOf(app), 'SIGKILL');
      await waitFor(() => !findWindows(appTitle).includes(String(asked.window)), 'the dialog gone with its page');
      const back = await nextDialog(reporting, 1);
      assert.equal(back.message, 'back');
      sendKeyToWindow(back.window, 'Return');
      const again = await nextDialog(reporting, 2);
      assert.equal(again.message, 'back', 'the hung page was replaced');
    } finally {
      await end();
    }
  });
});

describe('the file choosers', () => {
  test('the folder chooser says 선택 and 취소, and Escape answers as cancelling', async () => {
    const app = await launchReporting();
    try {
      const seen = reportedDialogs(app).length;
          await openFolderThroughModal(app.session);
      const dialog = await nextDialog(app, seen);
      assert.deepEqual(
        { type: dialog.type, title: dialog.title, buttons: dialog.buttons },
        { type: 'folder', title: 'index.html이 들어 있는 프로젝트 폴더를 선택하세요', buttons: ['취소', '선택'] },
      );
      sendKeyToWindow(dialog.window, 'Escape');
      await waitFor(() => !findWindows(dialog.title).length, 'the chooser closed');
      const home = await pageEval(app.session, () => !document.getElementById('home-view').classList.contains('hidden'));
      assert.equal(home, true, 'the page stays on the home view');
    } finally {
      await app.quit();
    }
  });

  test('the save chooser says 저장 and 취소', async () => {
    const home = mkdtempSync(join(tmpdir(), 'tolami-home-'));
    const app = await launchReporting({ dataHome: home, env: { HOME: home } });
    try {
      const seen = reportedDialogs(app).length;
      // The host asks where to save inside the download's signal, in a loop of its own: the
      // script's answer goes back before the download starts.
      await downloadFromPage(app.session, 'project.zip', 'zip', 200);
      const dialog = await nextDialog(app, seen);
      assert.deepEqual(
        { type: dialog.type, title: dialog.title, buttons: dialog.buttons },
        { type: 'save', title: '저장할 위치 선택', buttons: ['취소', '저장'] },
      );
      sendKeyToWindow(dialog.window, 'Escape');
      await waitFor(() => !findWindows('저장할 위치 선택').length, 'the chooser closed');
    } finally {
      await app.quit();
      removeTree(home);
    }
  });
});
