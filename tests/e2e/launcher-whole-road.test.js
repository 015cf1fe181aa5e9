// The whole road without any network, once in Chromium and once in the real window: open a
// folder, edit, save, preview in the frame (and, in the window, through the host's server),
// back up, restore a deleted file, export the ZIP. Every request the page makes stays on its
// own origin or the loopback server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { openPage, previewFrame, readOpfsFile } from './browser-harness.js';
import {
  frameEval,
  launchApp,
  openFolderThroughModal,
  pageEval,
  waitForFrameSignal,
  waitForPageReady,
  waitForPageSignal,
} from './desktop-harness.js';
import { openProjectFolder, typeAtEnd, waitFor } from './editor-steps.js';
import { loopback, stubBrowser, waitForDownload, writeProject } from './launcher-steps.js';
import { readZip } from './zip-reader.js';

const png = Buffer.from(Array.from({ length: 256 }, (_, index) => 255 - index));
const files = {
  'index.html': '<link rel="stylesheet" href="css/style.css">\n<h1>우리 반 게임</h1>\n<img src="img/logo.png">\n',
  'css/style.css': 'h1 { color: #0d9488; }',
  'img/logo.png': png,
};
const addition = '<p>새 문단</p>';

// Whether the preview frame's page (run in the preview's own origin) shows `text`.
const frameShows = (text) => Boolean(document.body && document.body.textContent.includes(text));

test('browser road offline: open, edit, save, preview, back up, restore, export', async () => {
  const session = await openPage();
  const { page, context, url, previewUrl, dialogs } = session;
  const outside = [];
  // The app's address and the preview's, the same folder; nothing else.
  await context.route('**/*', (route) => {
    const address = route.request().url();
    if (address.startsWith(`${url}/`) || address.startsWith(`${previewUrl}/`)) return route.continue();
    outside.push(route.request().url());
    return route.abort();
  });
  try {
    await openProjectFolder(session, 'road', files);
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, addition);
    await page.keyboard.press('Control+s');
    await waitFor(
      async () => (await readOpfsFile(page, 'road', 'index.html'))?.toString().includes(addition),
      'the saved edit on disk',
    );
    const saved = (await readOpfsFile(page, 'road', 'index.html')).toString();
    await (await previewFrame(page)).waitForFunction(frameShows, '새 문단');

    await page.click('#btn-save-backup');
    await waitFor(async () => (await page.textContent('#backup-status')).startsWith('슬롯 1에 2개'), 'the backup');
    await page.evaluate(async () => {
      const road = await (await navigator.storage.getDirectory()).getDirectoryHandle('road');
      await road.removeEntry('css', { recursive: true });
    });
    await page.click('#btn-restore-backup');
    await waitFor(
      async () => (await page.textContent('#backup-status')) === '슬롯 1 백업 복원 완료 (2개 파일)',
      'the restore',
    );
    assert.equal((await readOpfsFile(page, 'road', 'css/style.css')).toString(), files['css/style.css']);

    const download = page.waitForEvent('download');
    await page.click('#btn-download-zip');
    const done = await download;
    assert.equal(done.suggestedFilename(), 'road.zip');
    const entries = (await readZip(await readFile(await done.path()))).filter((entry) => !entry.directory);
    const expected = { ...files, 'index.html': saved };
    assert.deepEqual(entries.map((entry) => entry.name).sort(), Object.keys(expected).sort());
    for (const entry of entries) assert.ok(entry.bytes.equals(Buffer.from(expected[entry.name])), entry.name);

    assert.deepEqual(outside, [], 'no request left the page server');
    assert.deepEqual(
      dialogs.filter((dialog) => dialog.type === 'alert'),
      [],
      'no alert on the way',
    );
  } finally {
    await session.close();
  }
});

test('desktop road offline: open, edit, save, preview, native server, back up, restore, export', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'tolami-road-'));
  const project = join(scratch, 'road');
  writeProject(project, files);
  const browser = stubBrowser(scratch);
  const downloads = join(scratch, 'downloads');
  mkdirSync(downloads);

  const app = await launchApp({
    folderToPick: project,
    saveFolder: downloads,
    env: { PATH: browser.path },
  });
  const { session } = app;
  const click = (id) => pageEval(session, (id) => document.getElementById(id).click(), id);
  try {
    await waitForPageReady(session);
    await pageEval(session, () => {
      window.confirm = () => true;
      window.__alerts = [];
      window.alert = (message) => window.__alerts.push(message);
    });
    await openFolderThroughModal(session);
    await waitForPageSignal(session, () => window.monaco?.editor.getEditors()[0]?.getModel() != null, {
    });

    // Typed through the editor's own typing command, which goes where a key press goes.
    await click('btn-toggle-edit');
    await pageEval(
      session,
      (text) => {
        const editor = window.monaco.editor.getEditors()[0];
        const model = editor.getModel();
        editor.setPosition(model.getPositionAt(model.getValueLength()));
        editor.trigger('keyboard', 'type', { text });
      },
      addition,
    );
    await click('btn-save-file');
    await waitFor(() => readFileSync(join(project, 'index.html'), 'utf8').includes(addition), 'the save');
    const saved = readFileSync(join(project, 'index.html'), 'utf8');
    await waitForFrameSignal(session, frameShows, { args: ['새 문단'] });

    await click('btn-open-browser');
    const [serverUrl] = await waitFor(() => browser.opened().length > 0 && browser.opened(), 'the browser');
    const served = await fetch(loopback(serverUrl));
    assert.equal(await served.text(), saved, 'the native server serves the saved file');

    await click('btn-save-backup');
    await waitForPageSignal(session, () =>
      document.getElementById('backup-status').textContent.startsWith('슬롯 1에 2개'),
    );
    rmSync(join(project, 'css'), { recursive: true });
    await click('btn-restore-backup');
    await waitForPageSignal(session, () =>
      document.getElementById('backup-status').textContent === '슬롯 1 백업 복원 완료 (2개 파일)',
    );
    assert.equal(readFileSync(join(project, 'css/style.css'), 'utf8'), files['css/style.css']);
    // The slot says when it was filled, and a second backup into it asks first.
    const slotLabel = await pageEval(session, () => document.querySelector('#backup-slot-select option').textContent);
    assert.match(slotLabel, /^슬롯 1 · \d\d:\d\d 저장$/);
    await pageEval(session, () => {
      window.confirm = (message) => {
        window.__overwriteQuestion = message;
        return true;
      };
    });
    await click('btn-save-backup');
    const question = await waitForPageSignal(session, () => window.__overwriteQuestion);
    assert.equal(question, `슬롯 1에 ${slotLabel.slice('슬롯 1 · '.length, -' 저장'.length)} 백업이 있습니다. 덮어쓸까요?`);

    await click('btn-download-zip');
    const zipFile = join(downloads, 'road.zip');
    const entries = (await readZip(await waitForDownload(zipFile))).filter((entry) => !entry.directory);
    const expected = { ...files, 'index.html': saved };
    assert.deepEqual(entries.map((entry) => entry.name).sort(), Object.keys(expected).sort());
    for (const entry of entries) assert.ok(entry.bytes.equals(Buffer.from(expected[entry.name])), entry.name);

    // Everything the page and its frame fetched came from the app or the loopback server.
    const resources = () => performance.getEntriesByType('resource').map((entry) => entry.name);
    const fetched = [...(await pageEval(session, resources)), ...(await frameEval(session, resources))];
    const remote = fetched.filter(
      (name) => !/^(tolami:\/\/(app|preview)\/|blob:|data:|http:\/\/(localhost|127\.0\.0\.1):)/.test(name),
    );
    assert.deepEqual(remote, []);
    assert.deepEqual(await pageEval(session, () => window.__alerts), []);
  } finally {
    await app.quit();
    rmSync(scratch, { recursive: true, force: true });
  }
});
