// The launcher's controls on both roads: inside the host the preview bar offers
// "브라우저로 열기" and the header's run button carries that name; outside it neither, and the
// header's run falls back to the in-page server in a new window. The ZIP export is named
// after the folder and holds its files byte for byte on either road. In the window,
// "브라우저로 열기" serves the open folder through the host's project server and shows its
// address, pressing twice leaves one server, the hidden launcher panel reopens, stops, picks
// and runs, a folder without index.html gets the offer first, and a failing command says why.
// The system browser there is a stub command on PATH that records the address it is given.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { loopback, portIsListening, stubBrowser, waitFor } from './launcher-steps.js';
import { onEachRoad, onRoad } from './roads.js';
import { messages } from './views.js';
import { readZip } from './zip-reader.js';

const png = Buffer.from(Array.from({ length: 256 }, (_, index) => index));
const files = {
  'index.html': '<h1>쿠키 게임</h1>\n<link rel="stylesheet" href="css/style.css">',
  'css/style.css': 'h1 { color: #ea580c; }',
  'img/logo.png': png,
};

// The header's run button as the page's markup names it (the host renames it).
const markupRunLabel = readFileSync(new URL('../../web/index.html', import.meta.url), 'utf8').match(/id="btn-header-run"[^>]*>([^<]+)</)[1];

// What each road offers once a project is open.
const offered = {
  browser: { headerRun: markupRunLabel, openBrowserHidden: true, panelHidden: true, status: '', url: '', urlHidden: true },
  window: { headerRun: messages.headerRunInBrowser, openBrowserHidden: false, panelHidden: true, status: messages.launcherPickFolderHint, url: '', urlHidden: true },
};

const portOf = (url) => Number(new URL(url).port);

const launcherState = (project) =>
  project.evaluate(() => {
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

const click = (project, id) => project.evaluate((id) => document.getElementById(id).click(), id);

const statusIs = (project, text) => project.waitFor((text) => document.getElementById('native-server-status').textContent === text, { args: [text] });

const addressIs = (project, url) => project.waitFor((url) => document.getElementById('preview-address').value === url, { args: [url] });

// The project open and its opening ended (its last step points the preview at index.html),
// so that a later press is not overtaken by it. The window's system browser is `browser`.
async function openLauncherProject(road, name, projectFiles, browser) {
  const project = await road.openProject(name, projectFiles, { firstFile: null, launch: browser ? { env: { PATH: browser.path } } : {} });
  try {
    await project.waitFor(
      (address) => document.querySelectorAll('#file-list .file-item').length > 0 && document.getElementById('preview-address').value === address,
      { args: [messages.previewAddress] },
    );
  } catch (error) {
    await project.close();
    throw error;
  }
  return project;
}

onEachRoad('the launcher', (road) => {
  let scratch;
  let browser;
  let project;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-launcher-'));
    browser = stubBrowser(scratch);
    project = await openLauncherProject(road, '쿠키 게임', files, browser);
  });
  after(async () => {
    await project?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('the header run button and the browser button are what the road offers', async () => {
    const controls = await project.evaluate(() => ({
      headerRun: document.getElementById('btn-header-run').textContent,
      openBrowserHidden: document.getElementById('btn-open-browser').classList.contains('hidden'),
      panelHidden: document.getElementById('desktop-launcher-panel').classList.contains('hidden'),
      status: document.getElementById('native-server-status').textContent,
      url: document.getElementById('native-server-url').value,
      urlHidden: document.getElementById('native-server-url').classList.contains('hidden'),
    }));
    assert.deepEqual(controls, offered[road.name]);
    if (road.name === 'window') {
      // Desktop projects are never remembered: the list stays on its empty message.
      const recent = await project.evaluate(() => [...document.getElementById('recent-list').children].map((child) => child.className));
      assert.deepEqual(recent, ['empty-recent']);
    }
  });

  test('the ZIP export is named after the folder and holds its files byte for byte', async () => {
    const entries = (await readZip(await project.download('#btn-download-zip', '쿠키 게임.zip'))).filter((entry) => !entry.directory);
    assert.deepEqual(entries.map((entry) => entry.name).sort(), Object.keys(files).sort());
    for (const entry of entries) {
      assert.ok(entry.bytes.equals(Buffer.from(files[entry.name])), `${entry.name} byte for byte`);
    }
  });

  // What only one road does, with the same project (a second one would cost a start): outside
  // the host the in-page server, inside it the host's project server.
  if (road.name === 'browser') {
    test('outside the host the header run opens the virtual server in a new window and the launcher stays untouched', async () => {
      const { context, previewUrl } = project.session;
      const addressBefore = (await launcherState(project)).address;
      const opened = context.waitForEvent('page');
      await project.click('#btn-header-run');
      const preview = await opened;
      assert.equal(preview.url(), `${previewUrl}/virtual-server/index.html`);
      const state = await launcherState(project);
      assert.equal(state.address, addressBefore);
      assert.deepEqual([state.status, state.url], ['', '']);
    });
  }
  if (road.name !== 'window') return;

  test('"브라우저로 열기" starts the server, shows its address, and the address serves the folder', async () => {
    const before = browser.opened().length;
    await click(project, 'btn-open-browser');
    const opened = await waitFor(() => browser.opened().length > before && browser.opened(), 'the browser');
    const url = opened.at(-1);
    assert.match(url, /^http:\/\/localhost:\d+\/index\.html$/);
    await addressIs(project, url);
    assert.deepEqual(await launcherState(project), {
      address: url,
      status: messages.launcherRunning('쿠키 게임'),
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
    await click(project, 'btn-header-run');
    await waitFor(() => browser.opened().length === before + 1, 'the first browser call');
    await click(project, 'btn-open-browser');
    await waitFor(() => browser.opened().length === before + 2, 'the second browser call');
    const [first, second] = browser.opened().slice(before);
    assert.notEqual(portOf(first), portOf(second));
    await waitFor(async () => !(await portIsListening(portOf(first))), 'the first server to stop');
    const answer = await fetch(loopback(second));
    assert.equal(await answer.text(), files['index.html']);
    await addressIs(project, second);
  });

  test('the hidden panel reopens the browser at the last address, stops the server, picks and runs', async () => {
    const { url } = await launcherState(project);
    const before = browser.opened().length;
    await click(project, 'btn-native-open-browser');
    await waitFor(() => browser.opened().length === before + 1, 'the reopened browser');
    assert.equal(browser.opened().at(-1), url);
    await statusIs(project, messages.launcherReopened);
    assert.equal((await launcherState(project)).url, url, 'the address is kept');

    await click(project, 'btn-native-stop-server');
    await statusIs(project, messages.launcherStopped);
    const state = await launcherState(project);
    assert.deepEqual([state.url, state.urlHidden, state.reopenDisabled, state.stopDisabled], ['', true, true, true]);
    await waitFor(async () => !(await portIsListening(portOf(url))), 'the server to stop');

    // Pick and run: the host dialog's folder is served and its address remembered.
    const opened = browser.opened().length;
    await click(project, 'btn-native-pick-folder');
    await waitFor(() => browser.opened().length === opened + 1, 'the browser for the picked folder');
    const picked = browser.opened().at(-1);
    await statusIs(project, messages.launcherRunning('쿠키 게임'));
    assert.equal((await launcherState(project)).url, picked);
    assert.equal(await (await fetch(loopback(picked))).text(), files['index.html']);
  });
});

onRoad('window', 'the launcher with a folder without index.html', (road) => {
  let scratch;
  let browser;
  let project;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-launcher-'));
    browser = stubBrowser(scratch);
    project = await openLauncherProject(road, 'style-only', { 'style.css': 'p { margin: 0; }' }, browser);
  });
  after(async () => {
    await project?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  const offer = messages.fileCreationQuestion(messages.launcherMissingIndexLead, [messages.fileCreationLine('index.html', false)]);

  test('declining the offer writes nothing and starts nothing', async () => {
    const before = project.dialogs().length;
    project.answerDialogs(false);
    await click(project, 'btn-open-browser');
    await statusIs(project, messages.launcherNeedsIndex);
    await project.settled();
    assert.deepEqual(project.dialogs().slice(before), [{ type: 'confirm', message: offer }]);
    assert.equal(existsSync(join(project.folder, 'index.html')), false);
    assert.deepEqual(browser.opened(), []);
  });

  test('accepting the offer writes an empty index.html and starts the server', async () => {
    const before = project.dialogs().length;
    project.answerDialogs(true);
    await click(project, 'btn-open-browser');
    const [url] = await waitFor(() => browser.opened().length > 0 && browser.opened(), 'the browser');
    await project.settled();
    assert.deepEqual(project.dialogs().slice(before), [{ type: 'confirm', message: offer }]);
    assert.equal(await project.readFile('index.html'), '');
    const answer = await fetch(loopback(url));
    assert.equal(answer.status, 200);
    assert.equal(await answer.text(), '');
    await addressIs(project, url);
  });

  test('a failing command shows its text after "브라우저 열기 실패: " in both status lines', async () => {
    const failed = messages.launcherOpenFailed('');
    rmSync(project.folder, { recursive: true, force: true });
    await click(project, 'btn-open-browser');
    const address = await project.waitFor(
      (failed) => {
        const value = document.getElementById('preview-address').value;
        return value.startsWith(failed) && value;
      },
      { args: [failed] },
    );
    assert.ok(address.length > failed.length, `the host's text follows: ${address}`);
    assert.equal((await launcherState(project)).status, address);
  });
});
