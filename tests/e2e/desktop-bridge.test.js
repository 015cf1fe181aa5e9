// The command bridge and the folder dialog, called through the page's own client modules
// inside the real window.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { importHostModule, launchApp, pageEval, pageSettle, pressKeyOnWindow, waitForPageSignal } from './desktop-harness.js';
import { portIsListening, stubBrowser, writeProject } from './launcher-steps.js';
import { poll } from './wait.js';

// Calls invoke() of the bridge client module in the page; returns { ok, value | error }.
async function invokeInPage(session, command, args) {
  return pageSettle(
    session,
    async (url, name, argsJson) => {
      const { invoke } = await import(url);
      try {
        const value = argsJson === undefined ? await invoke(name) : await invoke(name, JSON.parse(argsJson));
        // Key order matters to the page and is lost on the way back to the test.
        return { ok: true, value, keys: value && typeof value === 'object' && !Array.isArray(value) ? Object.keys(value) : undefined };
      } catch (error) {
        return { ok: false, error, type: typeof error };
      }
    },
    importHostModule('bridge-core'),
    command,
    args === undefined ? undefined : JSON.stringify(args),
  ).then(({ value }) => {
    if (value.keys == null) delete value.keys;
    return value;
  });
}

// Picks a folder through the page's dialog client; the test build answers with folderToPick.
function pickFolder(session) {
  return pageEval(
    session,
    async (url) => {
      const { open } = await import(url);
      return open({ directory: true, multiple: false, title: '프로젝트 폴더를 선택하세요' });
    },
    importHostModule('bridge-dialog'),
  );
}

describe('command bridge in the window', () => {
  let app;
  let scratch;
  let project;
  let browser;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-bridge-'));
    project = join(scratch, '내 프로젝트');
    writeProject(project, { 'index.html': '<h1>안녕</h1>', 'css/style.css': 'h1 { color: red; }' });
    // The project server opens the system browser with xdg-open; record the call instead.
    browser = stubBrowser(scratch);
    app = await launchApp({ folderToPick: project, env: { PATH: browser.path } });
    // The folder commands touch only folders chosen in the dialog, as the page's are.
    assert.equal(await pickFolder(app.session), project);
  });

  after(async () => {
    await app?.quit();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('the bridge object is offered under both names, before the page asks for it', async () => {
    const names = await pageEval(app.session, () => ({
      same: window.__TOLAMI_HOST__ === window.tolamiHost,
      type: typeof window.__TOLAMI_HOST__?.invoke,
    }));
    assert.deepEqual(names, { same: true, type: 'function' });
  });

  test('list_project_files answers every file with its bytes, sorted by path', async () => {
    const outcome = await invokeInPage(app.session, 'list_project_files', { folderPath: project });
    assert.equal(outcome.ok, true, JSON.stringify(outcome));
    assert.deepEqual(outcome.value, [
      { path: 'css/style.css', bytes: [...Buffer.from('h1 { color: red; }')] },
      { path: 'index.html', bytes: [...Buffer.from('<h1>안녕</h1>')] },
    ]);
  });

  test('write, rename and delete change the folder and resolve with null', async () => {
    let outcome = await invokeInPage(app.session, 'write_project_file', {
      folderPath: project,
      filePath: 'js/app.js',
      content: 'console.log("하이")',
    });
    assert.deepEqual(outcome, { ok: true, value: null });
    assert.equal(readFileSync(join(project, 'js', 'app.js'), 'utf8'), 'console.log("하이")');

    outcome = await invokeInPage(app.session, 'rename_project_file', {
      folderPath: project,
      oldFilePath: 'js/app.js',
      newFilePath: 'js/main.js',
    });
    assert.deepEqual(outcome, { ok: true, value: null });
    assert.equal(existsSync(join(project, 'js', 'app.js')), false);
    assert.equal(readFileSync(join(project, 'js', 'main.js'), 'utf8'), 'console.log("하이")');

    outcome = await invokeInPage(app.session, 'delete_project_file', { folderPath: project, filePath: 'js/main.js' });
    assert.deepEqual(outcome, { ok: true, value: null });
    assert.equal(existsSync(join(project, 'js', 'main.js')), false);
    const exists = (filePath) => invokeInPage(app.session, 'project_file_exists', { folderPath: project, filePath });
    assert.deepEqual(await exists('js/main.js'), { ok: true, value: false });
    assert.deepEqual(await exists('index.html'), { ok: true, value: true });
  });

  test('write_project_file accepts empty content', async () => {
    const outcome = await invokeInPage(app.session, 'write_project_file', {
      folderPath: project,
      filePath: 'empty.txt',
      content: '',
    });
    assert.deepEqual(outcome, { ok: true, value: null });
    assert.equal(readFileSync(join(project, 'empty.txt'), 'utf8'), '');
    rmSync(join(project, 'empty.txt'));
  });

  test('start, open and stop the project server', async () => {
    const started = await invokeInPage(app.session, 'start_project_server', { folderPath: project });
    assert.equal(started.ok, true, JSON.stringify(started));
    const { url, port, folderName } = started.value;
    assert.deepEqual(started.keys, ['url', 'port', 'folderName']);
    assert.equal(url, `http://localhost:${port}/index.html`);
    assert.equal(folderName, '내 프로젝트');
    const page = await fetch(`http://127.0.0.1:${port}/index.html`);
    assert.equal(await page.text(), '<h1>안녕</h1>');

    const opened = await invokeInPage(app.session, 'open_project_url', { url });
    assert.deepEqual(opened, { ok: true, value: null });
    await poll(() => browser.opened().length >= 2, 'the system browser asked twice');
    assert.deepEqual(browser.opened(), [url, url]);

    // The page omits the argument object for stop; the client sends {}.
    const stopped = await invokeInPage(app.session, 'stop_project_server');
    assert.deepEqual(stopped, { ok: true, value: null });
    await poll(async () => !(await portIsListening(port)), 'the server stopped');
    const again = await invokeInPage(app.session, 'stop_project_server', { unused: 1 });
    assert.deepEqual(again, { ok: true, value: null }, 'stopping with no server running still succeeds');
  });

  test('a failed operation rejects with its own Korean text as a string', async () => {
    const outcome = await invokeInPage(app.session, 'list_project_files', { folderPath: join(scratch, 'missing') });
    assert.equal(outcome.ok, false);
    assert.equal(outcome.type, 'string');
    assert.match(outcome.error, /[가-힣]/);
    assert.doesNotMatch(outcome.error, /^invalid args /);
  });

  // The tables of bad arguments, unknown names and folders not chosen are answered by the
  // host's bridge code without a window (native/tests/bridge_requests_test.cpp); here one of
  // each reaches the page as its bridge client receives it.
  test('a bad argument, an unknown name and a folder not chosen each reject with a string, touching nothing', async () => {
    const other = join(scratch, 'other');
    mkdirSync(other, { recursive: true });
    writeFileSync(join(other, 'index.html'), 'keep');
    const badArgument = await invokeInPage(app.session, 'write_project_file', { folderPath: project, filePath: 'x.txt', content: null });
    assert.equal(badArgument.ok, false, JSON.stringify(badArgument));
    assert.equal(badArgument.type, 'string');
    assert.match(badArgument.error, /^invalid args `content` for command `write_project_file`/);
    assert.equal(existsSync(join(project, 'x.txt')), false);

    const unknown = await invokeInPage(app.session, 'List_Project_Files', { folderPath: project });
    assert.deepEqual(unknown, { ok: false, error: 'unknown command: List_Project_Files', type: 'string' });

    const refused = await invokeInPage(app.session, 'write_project_file', { folderPath: other, filePath: 'index.html', content: 'x' });
    assert.deepEqual(refused, { ok: false, error: '프로젝트 폴더를 찾을 수 없습니다.', type: 'string' });
    assert.equal(readFileSync(join(other, 'index.html'), 'utf8'), 'keep');
  });

  test('open() answers the picked folder as an absolute path', async () => {
    assert.equal(await pickFolder(app.session), project);
  });
});

describe('folder dialog', () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.quit();
  });

  test('the real chooser shows the title and Escape answers null', async () => {
    const title = '폴더를 골라 주세요';
    await pageEval(
      app.session,
      async (url, dialogTitle) => {
        const { open } = await import(url);
        window.__pickedFolder = 'pending';
        open({ directory: true, multiple: false, title: dialogTitle }).then(
          (value) => (window.__pickedFolder = value),
          (error) => (window.__pickedFolder = `rejected: ${error}`),
        );
      },
      importHostModule('bridge-dialog'),
      title,
    );
    await pressKeyOnWindow(title, 'Escape');
    const answer = await waitForPageSignal(app.session, () =>
      window.__pickedFolder === 'pending' ? false : { value: window.__pickedFolder },
    );
    assert.deepEqual(answer, { value: null });
  });
});
