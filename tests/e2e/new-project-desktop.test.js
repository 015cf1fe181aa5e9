// Starting a new project in the window: the host's folder dialog (answered with a parent
// folder through the test seam) for every example and every ZIP, a new folder made inside
// that folder by the host (numbered when taken, nothing already there touched), the files
// written through the bridge, the project opened on index.html and run in the preview
// without a console error or a finding of the page's checks; a ZIP's top folder, its CP949
// names, its refused entries in one alert, and the project's own ZIP download opened back
// into the same bytes.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { poll } from './wait.js';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before, test } from 'node:test';

import { clickInPage, launchApp, pageEval, waitForFrameSignal, waitForPageReady, waitForPageSignal } from './desktop-harness.js';
import { cp949Zip, messages, refusedZip, startedChecks, starterProjects, topFolderZip, troubleEntries } from './new-project-cases.js';

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

let root;
let parent;
let downloads;
let app;

before(async () => {
  root = mkdtempSync(join(tmpdir(), 'tolami-new-project-'));
  parent = join(root, 'classes');
  downloads = join(root, 'downloads');
  mkdirSync(join(parent, '퀴즈'), { recursive: true });
  mkdirSync(downloads);
  writeFileSync(join(parent, '퀴즈', 'index.html'), 'mine');
  app = await launchApp({ folderToPick: parent, saveFolder: downloads });
  await waitForPageReady(app.session);
  await recordAlerts();
});

after(async () => {
  await app?.quit();
  rmSync(root, { recursive: true, force: true });
});

// The page's alerts go to window.__alerts (the page is never reloaded in this file).
function recordAlerts() {
  return pageEval(app.session, () => {
    window.__alerts = [];
    window.alert = (message) => window.__alerts.push(message);
  });
}

const alertsShown = () => pageEval(app.session, () => window.__alerts);

function filesUnder(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(folder, join(entry.parentPath ?? entry.path, entry.name)))
    .sort();
}

async function waitForOpened(title) {
  await waitForPageSignal(
    app.session,
    (title) =>
      !document.getElementById('workspace-view').classList.contains('hidden') &&
      document.getElementById('project-title').textContent === title &&
      Boolean(window.monaco?.editor.getEditors()[0]?.getModel()) &&
      document.getElementById('active-tab-name').textContent === 'index.html',
    { args: [title] },
  );
}

async function goHome() {
  await clickInPage(app.session, '#btn-back-home');
  await waitForPageSignal(app.session, () => !document.getElementById('home-view').classList.contains('hidden'));
}

test('each example becomes a new folder inside the chosen one, opens on index.html and runs without a word in the console', async () => {
  const { session } = app;
  for (const { id, files } of starterProjects) {
    const folder = id === 'quiz' ? '퀴즈 (2)' : messages.examples[id].title;
    await clickInPage(session, '#btn-start-example');
    await clickInPage(session, `.example-card[data-example="${id}"]`);
    await waitForOpened(folder);
    await waitForFrameSignal(session, startedChecks[id]);
    assert.deepEqual(await pageEval(session, troubleEntries), [], `${id}: the console stays quiet`);
    assert.deepEqual(filesUnder(join(parent, folder)), files.map(([path]) => path).sort());
    for (const [path, text] of files) {
      assert.ok(readFileSync(join(parent, folder, path)).equals(Buffer.from(text)), `${id}: ${path} as the example has it`);
    }
    await goHome();
  }
  assert.equal(readFileSync(join(parent, messages.examples.quiz.title, 'index.html'), 'utf8'), 'mine', 'the folder already there is untouched');
  assert.deepEqual(await alertsShown(), []);
});

// Sets the ZIP on the page's file input behind "ZIP 파일 열기", as its chooser answers.
async function chooseZip(zip) {
  const file = join(root, zip.fileName);
  writeFileSync(file, zip.bytes);
  const input = await app.session.findElement('css selector', '#zip-file-input');
  await app.session.elementSendKeys(input[elementKey], file);
}

function expectFiles(folder, files) {
  assert.deepEqual(filesUnder(join(parent, folder)), Object.keys(files).sort());
  for (const [path, content] of Object.entries(files)) {
    assert.ok(readFileSync(join(parent, folder, path)).equals(Buffer.from(content)), `${folder}/${path} holds the archive's bytes`);
  }
}

test('a ZIP with one top folder becomes that folder; CP949 names come out Korean', async () => {
  for (const zip of [topFolderZip, cp949Zip]) {
    await chooseZip(zip);
    await waitForOpened(zip.name);
    expectFiles(zip.name, zip.files);
    await goHome();
  }
  assert.deepEqual(await alertsShown(), []);
});

test('refused entries are listed in one alert and the rest opens', async () => {
  await chooseZip(refusedZip);
  await waitForOpened(refusedZip.name);
  expectFiles(refusedZip.name, refusedZip.files);
  const alerts = await alertsShown();
  assert.equal(alerts.length, 1, JSON.stringify(alerts));
  for (const name of refusedZip.refused) assert.ok(alerts[0].includes(`- ${name}: `), `${name} is listed`);
  assert.equal(existsSync(join(parent, 'escape.html')), false, 'nothing is written beside the project');
  await goHome();
  await recordAlerts();
});

// Waits until the host has saved the whole download: the archive ends in its end record.
async function waitForDownload(file) {
  const endRecord = Buffer.from([0x50, 0x4b, 0x05, 0x06]);
  const complete = () => existsSync(file) && readFileSync(file).subarray(-22).subarray(0, 4).equals(endRecord);
  await poll(complete, `the download ${file}`);
}

test("the project's own ZIP download opens back into the same files, byte for byte", async () => {
  const { session } = app;
  await chooseZip(topFolderZip);
  await waitForOpened(`${topFolderZip.name} (2)`);
  await clickInPage(session, '#btn-download-zip');
  const saved = join(downloads, `${topFolderZip.name} (2).zip`);
  await waitForDownload(saved);
  await goHome();
  await chooseZip({ fileName: 'handed-in.zip', bytes: readFileSync(saved) });
  await waitForOpened('handed-in');
  expectFiles('handed-in', topFolderZip.files);
  assert.deepEqual(await alertsShown(), []);
});
