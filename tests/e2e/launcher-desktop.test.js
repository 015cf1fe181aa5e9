// The desktop launcher in the real window: "브라우저로 열기" serves the open folder through
// the host's project server and shows its address; a folder without index.html gets the
// offer first; the hidden launcher panel reopens and stops. The system browser is a stub
// command on PATH that records the address it is given.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  answerConfirms,
  confirmsAsked,
  launchApp,
  openFolderThroughModal,
  pageEval,
  waitForPageSignal,
} from './desktop-harness.js';
import { loopback, portIsListening, stubBrowser, waitFor, waitForDownload, writeProject } from './launcher-steps.js';
import { readZip } from './zip-reader.js';

const png = Buffer.from(Array.from({ length: 256 }, (_, index) => index));
const files = {
  'index.html': '<h1>쿠키 게임</h1>\n<link rel="stylesheet" href="css/style.css">',
  'css/style.css': 'h1 { color: #ea580c; }',
  'img/logo.png': png,
};

const portOf = (url) => Number(new URL(url).port);

const launcherState = (session) =>
  pageEval(session, () => {
    const url = document.getElementById('native-server-url');
    return {
      address: document.getElementById('preview-address').value,
      status: document.getElementById('native-server-status').textContent,
      url: url.value,
      urlHidden: url.classList.contains('hidden'),
      reopenDisabled: document.getElementById('btn-native-open-browser').disabled,
      stopDisabled: document.getElementById('btn-native-stop-server').disabled,
    };
  });

const click = (session, id) => pageEval(session, (id) => document.getElementById(id).click(), id);

// Waits until the opening has ended (its last step points the preview at index.html), so a
// later press is not overtaken by it.
async function openProjectThroughCard(session) {
  await openFolderThroughModal(session);
  await waitForPageSignal(
    session,
    () =>
      !document.getElementById('workspace-view').classList.contains('hidden') &&
      document.querySelectorAll('#file-list .file-item').length > 0 &&
      document.getElementById('preview-address').value === '미리보기: index.html',
  );
}

describe('desktop launcher with a folder that has index.html', () => {
  let app;
  let scratch;
  let project;
  let browser;
  let downloads;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-launcher-'));
    project = join(scratch, '쿠키 게임');
    writeProject(project, files);
    browser = stubBrowser(scratch);
    downloads = join(scratch, 'downloads');
    mkdirSync(downloads);
    app = await launchApp({ folderToPick: project, saveFolder: downloads, env: { PATH: browser.path } });
    await openProjectThroughCard(app.session);
  });

  after(async () => {
    await app?.quit();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('inside the host the browser button shows, the header button is relabelled, no card is kept', async () => {
    const controls = await pageEval(app.session, () => ({
      headerRun: document.getElementById('btn-header-run').textContent,
      openBrowserHidden: document.getElementById('btn-open-browser').classList.contains('hidden'),
      panelHidden: document.getElementById('desktop-launcher-panel').classList.contains('hidden'),
      status: document.getElementById('native-server-status').textContent,
      // Desktop projects are never remembered: the list stays on its empty message.
      recent: [...document.getElementById('recent-list').children].map((child) => child.className),
    }));
    assert.deepEqual(controls, {
      recent: ['empty-recent'],
      headerRun: '브라우저로 열기',
      openBrowserHidden: false,
      panelHidden: true,
      status: '프로젝트 폴더를 선택하면 localhost 서버가 열립니다.',
    });
  });

  test('"브라우저로 열기" starts the server, shows its address, and the address serves the folder', async () => {
    const before = browser.opened().length;
    await click(app.session, 'btn-open-browser');
    const opened = await waitFor(() => browser.opened().length > before && browser.opened(), 'the browser');
    const url = opened.at(-1);
    assert.match(url, /^http:\/\/localhost:\d+\/index\.html$/);
    await waitForPageSignal(app.session, (url) => document.getElementById('preview-address').value === url, {
      args: [url],
    });
    assert.deepEqual(await launcherState(app.session), {
      address: url,
      status: '서버 실행 중: 쿠키 게임 - 새 브라우저 창을 열었습니다.',
      url,
      urlHidden: false,
      reopenDisabled: false,
      stopDisabled: false,
    });
    for (const [path, content] of Object.entries(files)) {
      const answer = await fetch(new URL(path, loopback(url)));
      assert.equal(answer.status, 200, path);
      assert.ok(Buffer.from(await answer.arrayBuffer()).equals(Buffer.from(content)), `${path} byte for byte`);
    }
  });

  test('pressing twice leaves one server, on a new port', async () => {
    const before = browser.opened().length;
    await click(app.session, 'btn-header-run');
    await waitFor(() => browser.opened().length === before + 1, 'the first browser call');
    await click(app.session, 'btn-open-browser');
    await waitFor(() => browser.opened().length === before + 2, 'the second browser call');
    const [first, second] = browser.opened().slice(before);
    assert.notEqual(portOf(first), portOf(second));
    await waitFor(async () => !(await portIsListening(portOf(first))), 'the first server to stop');
    const answer = await fetch(loopback(second));
    assert.equal(await answer.text(), files['index.html']);
    await waitForPageSignal(app.session, (url) => document.getElementById('preview-address').value === url, {
      args: [second],
    });
  });

  test('the hidden panel reopens the browser at the last address, stops the server, picks and runs', async () => {
    const { url } = await launcherState(app.session);
    const before = browser.opened().length;
    await click(app.session, 'btn-native-open-browser');
    await waitFor(() => browser.opened().length === before + 1, 'the reopened browser');
    assert.equal(browser.opened().at(-1), url);
    await waitForPageSignal(app.session, () =>
      document.getElementById('native-server-status').textContent === '새 브라우저 창을 다시 열었습니다.',
    );
    assert.equal((await launcherState(app.session)).url, url, 'the address is kept');

    await click(app.session, 'btn-native-stop-server');
    await waitForPageSignal(app.session, () =>
      document.getElementById('native-server-status').textContent === '서버가 꺼졌습니다.',
    );
    const state = await launcherState(app.session);
    assert.deepEqual(
      [state.url, state.urlHidden, state.reopenDisabled, state.stopDisabled],
      ['', true, true, true],
    );
    await waitFor(async () => !(await portIsListening(portOf(url))), 'the server to stop');

    // Pick and run: the host dialog's folder is served and its address remembered.
    const opened = browser.opened().length;
    await click(app.session, 'btn-native-pick-folder');
    await waitFor(() => browser.opened().length === opened + 1, 'the browser for the picked folder');
    const picked = browser.opened().at(-1);
    await waitForPageSignal(app.session, () =>
      document.getElementById('native-server-status').textContent ===
      '서버 실행 중: 쿠키 게임 - 새 브라우저 창을 열었습니다.',
    );
    assert.equal((await launcherState(app.session)).url, picked);
    assert.equal(await (await fetch(loopback(picked))).text(), files['index.html']);
  });

  test('the ZIP export is named after the folder and holds its files byte for byte', async () => {
    const zipFile = join(downloads, '쿠키 게임.zip');
    await click(app.session, 'btn-download-zip');
    const entries = (await readZip(await waitForDownload(zipFile))).filter((entry) => !entry.directory);
    assert.deepEqual(entries.map((entry) => entry.name).sort(), Object.keys(files).sort());
    for (const entry of entries) {
      assert.ok(entry.bytes.equals(Buffer.from(files[entry.name])), `${entry.name} byte for byte`);
    }
  });
});

describe('desktop launcher with a folder without index.html', () => {
  let app;
  let scratch;
  let project;
  let browser;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-launcher-'));
    project = join(scratch, 'style-only');
    writeProject(project, { 'style.css': 'p { margin: 0; }' });
    browser = stubBrowser(scratch);
    app = await launchApp({ folderToPick: project, env: { PATH: browser.path } });
    await openProjectThroughCard(app.session);
  });

  after(async () => {
    await app?.quit();
    rmSync(scratch, { recursive: true, force: true });
  });

  const offer = [
    '선택한 폴더에 index.html이 없습니다. localhost로 열 수 있도록 index.html 파일을 만들까요?',
    '',
    '생성될 파일:',
    '- index.html (빈 파일)',
    '',
    '확인을 누르면 현재 프로젝트 폴더 안에 위 파일이 만들어집니다.',
  ].join('\n');

  test('declining the offer writes nothing and starts nothing', async () => {
    await answerConfirms(app.session, false);
    await click(app.session, 'btn-open-browser');
    await waitForPageSignal(app.session, () =>
      document.getElementById('native-server-status').textContent ===
      'index.html이 있어야 localhost 서버를 열 수 있습니다.',
    );
    assert.deepEqual(await confirmsAsked(app.session), [offer]);
    assert.equal(existsSync(join(project, 'index.html')), false);
    assert.deepEqual(browser.opened(), []);
  });

  test('accepting the offer writes an empty index.html and starts the server', async () => {
    await answerConfirms(app.session, true);
    await click(app.session, 'btn-open-browser');
    const [url] = await waitFor(() => browser.opened().length > 0 && browser.opened(), 'the browser');
    assert.deepEqual((await confirmsAsked(app.session)).slice(1), [offer]);
    assert.equal(readFileSync(join(project, 'index.html'), 'utf8'), '');
    const answer = await fetch(loopback(url));
    assert.equal(answer.status, 200);
    assert.equal(await answer.text(), '');
    await waitForPageSignal(app.session, (url) => document.getElementById('preview-address').value === url, {
      args: [url],
    });
  });

  test('a failing command shows its text after "브라우저 열기 실패: " in both status lines', async () => {
    rmSync(project, { recursive: true, force: true });
    await click(app.session, 'btn-open-browser');
    const address = await waitForPageSignal(app.session, () => {
      const value = document.getElementById('preview-address').value;
      return value.startsWith('브라우저 열기 실패: ') && value;
    });
    assert.ok(address.length > '브라우저 열기 실패: '.length, `the host's text follows: ${address}`);
    assert.equal((await launcherState(app.session)).status, address);
  });
});
