// Bringing files into a project on the browser road (OPFS folders in Chromium): the file
// chooser behind "파일 가져오기" and a drop on the workspace, what reaches the folder, the
// map and the preview, every refusal, and the question before a file is replaced.

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  closeSharedBrowser,
  listOpfsFolder,
  pageSettled,
  previewFrame,
  readOpfsFile,
} from './browser-harness.js';
import {
  editorText,
  listedFiles,
  mapThroughZip,
  openListedFile,
  saveButtonText,
  typeAtEnd,
  waitFor,
  waitForDialogs,
  waitForEditorFile,
  withProject,
  writeBehindPage,
} from './editor-steps.js';
import { importCases, onePixelPng, previewPictureWidth } from './file-import-cases.js';
import { messages } from './views.js';

// `fn` in the preview's page (its own origin), or undefined while the frame is between pages.
const inPreview = async (page, fn) => (await previewFrame(page)).evaluate(fn).catch(() => undefined);

after(closeSharedBrowser);

// The files the tests choose, written to disk first: the browser reads a chosen path itself,
// where bytes handed over would cross the driver's connection (slow for 20 MB).
const source = mkdtempSync(join(tmpdir(), 'tolami-import-source-'));
after(() => rmSync(source, { recursive: true, force: true }));

// Chooses `files` ({ name, buffer }) in the chooser that "파일 가져오기" opens.
async function chooseFiles(page, files) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btn-import-files')]);
  assert.equal(chooser.isMultiple(), true, 'the chooser takes several files');
  const paths = files.map(({ name, buffer }) => {
    const path = join(source, name);
    writeFileSync(path, buffer);
    return path;
  });
  await chooser.setFiles(paths);
}

// Drops `files` ({ name, text | base64 }) on the element, as a drag from the desktop would.
function dropFiles(page, selector, files) {
  return page.evaluate(
    ({ selector, files }) => {
      const transfer = new DataTransfer();
      for (const { name, base64 } of files) {
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      }
      const target = document.querySelector(selector);
      target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, cancelable: true, bubbles: true }));
      const dropped = new DragEvent('drop', { dataTransfer: transfer, cancelable: true, bubbles: true });
      target.dispatchEvent(dropped);
      return dropped.defaultPrevented;
    },
    { selector, files: files.map(({ name, buffer }) => ({ name, base64: buffer.toString('base64') })) },
  );
}

const listedPaths = async (page) => (await listedFiles(page)).map((row) => row.path);

async function waitForListed(page, path) {
  await waitFor(async () => (await listedPaths(page)).includes(path), `${path} in the file list`);
}

test('the chooser copies pictures, sounds and Korean names into the folder; list, map and preview follow at once', async () => {
  const files = { 'index.html': '<img id="pic" src="cat.png">', 'style.css': 'p {}' };
  await withProject('chooser', files, async (session) => {
    const { page, dialogs } = session;
    // An unsaved edit of another file, which bringing files in leaves alone.
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '<b>mine</b>');
    await waitFor(async () => (await saveButtonText(page)) === '저장*', 'the unsaved mark');
    // The preview has loaded the page and found no picture to show.
    await waitFor(
      () => inPreview(page, () => document.getElementById('pic')?.complete),
      'the preview with its broken picture',
    );
    assert.equal(await inPreview(page, previewPictureWidth), 0, 'no picture yet');

    const chosen = importCases.chooser;
    await chooseFiles(page, chosen);
    for (const { name } of chosen) await waitForListed(page, name);

    for (const { name, buffer } of chosen) {
      assert.deepEqual(await readOpfsFile(page, 'chooser', name), buffer, `${name} on disk, byte for byte`);
    }
    // The map holds what a load would hold; the ZIP export writes it as it is.
    const zipped = new Map(await mapThroughZip(page));
    for (const { name, buffer } of chosen) assert.equal(zipped.get(name), buffer.toString('hex'), `${name} in the map`);
    await waitFor(async () => (await inPreview(page, previewPictureWidth)) === 1, 'the picture in the preview');

    assert.deepEqual(dialogs, [], 'nothing asked, nothing refused');
    assert.equal(await editorText(page), '<img id="pic" src="cat.png"><b>mine</b>', 'the edit is still there');
    assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);
    assert.equal((await listedFiles(page)).find((row) => row.path === 'index.html').unsaved, true);
  });
});

test('names and sizes the project cannot take are refused per file, in one alert; the others are copied', async () => {
  await withProject('refusals', { 'index.html': 'x' }, async (session) => {
    const { page } = session;
    const { files, alert } = importCases.refusals;
    await chooseFiles(page, files);
    assert.deepEqual(await waitForDialogs(session, 1), { type: 'alert', message: alert });
    await waitForListed(page, 'ok.png');
    assert.deepEqual(await listOpfsFolder(page, 'refusals'), ['index.html', 'ok.png']);
    assert.equal(session.dialogs.length, 1);
  });
});

test('a name the folder already has is replaced only when the pupil says yes', async () => {
  const files = { 'index.html': 'x', 'cat.png': Buffer.from('old picture'), 'style.css': 'p { color: red; }' };
  await withProject('replace', files, async (session) => {
    const { page, dialogs } = session;
    const question = { type: 'confirm', message: "'cat.png' 파일이 이미 있습니다. 바꿀까요?" };

    page.answerDialog = () => false;
    await chooseFiles(page, [{ name: 'cat.png', buffer: onePixelPng }]);
    assert.deepEqual(await waitForDialogs(session, 1), question);
    await pageSettled(page);
    assert.deepEqual(await readOpfsFile(page, 'replace', 'cat.png'), Buffer.from('old picture'), 'no: kept');

    page.answerDialog = () => true;
    await chooseFiles(page, [{ name: 'cat.png', buffer: onePixelPng }]);
    assert.deepEqual(await waitForDialogs(session, 2), question);
    await waitFor(async () => (await readOpfsFile(page, 'replace', 'cat.png'))?.equals(onePixelPng), 'yes: replaced');

    // A file added from outside since the project was opened is asked about too.
    await writeBehindPage(page, 'replace', 'notes.txt', 'written outside');
    page.answerDialog = () => false;
    await chooseFiles(page, [{ name: 'notes.txt', buffer: Buffer.from('brought in') }]);
    assert.deepEqual(await waitForDialogs(session, 3), {
      type: 'confirm',
      message: "'notes.txt' 파일이 이미 있습니다. 바꿀까요?",
    });
    await pageSettled(page);
    assert.equal((await readOpfsFile(page, 'replace', 'notes.txt')).toString(), 'written outside');

    // The file shown, replaced, shows its new text.
    await openListedFile(page, 'style.css');
    await waitForEditorFile(page, 'style.css');
    page.answerDialog = () => true;
    await chooseFiles(page, [{ name: 'style.css', buffer: Buffer.from('p { color: blue; }') }]);
    await waitFor(async () => (await editorText(page)) === 'p { color: blue; }', 'the new text in the editor');
    assert.equal(dialogs.length, 4);
  });
});

test('files go into the folder of the file shown when it is in a subfolder', async () => {
  const files = { 'index.html': '<img id="pic" src="img/new.png">', 'img/old.png': onePixelPng };
  await withProject('subfolder', files, async (session) => {
    const { page, dialogs } = session;
    await openListedFile(page, 'img/old.png');
    await page.waitForSelector('#image-preview-container:not(.hidden) img');
    await chooseFiles(page, [{ name: 'new.png', buffer: onePixelPng }]);
    await waitForListed(page, 'img/new.png');
    assert.deepEqual(await listOpfsFolder(page, 'subfolder'), ['img/new.png', 'img/old.png', 'index.html']);
    await waitFor(async () => (await inPreview(page, previewPictureWidth)) === 1, 'the picture in the preview');
    assert.deepEqual(dialogs, []);
  });
});

test('files dropped on the workspace are brought in as chosen ones are', async () => {
  await withProject('dropped', { 'index.html': '<img id="pic" src="drop.png">' }, async (session) => {
    const { page, dialogs } = session;
    const taken = await dropFiles(page, '#monaco-editor-container .view-lines', [
      { name: 'drop.png', buffer: onePixelPng },
      { name: 'memo.doc', buffer: Buffer.from('x') },
    ]);
    assert.equal(taken, true, 'the page took the drop');
    await waitForListed(page, 'drop.png');
    assert.deepEqual(await waitForDialogs(session, 1), {
      type: 'alert',
      message: "'memo.doc' 파일은 가져올 수 없습니다. 만들 수 있는 파일은 html, css, js, json, txt, md, 이미지, 소리, 영상 파일입니다.",
    });
    assert.deepEqual(await readOpfsFile(page, 'dropped', 'drop.png'), onePixelPng);
    await waitFor(async () => (await inPreview(page, previewPictureWidth)) === 1, 'the picture in the preview');
    assert.equal(await editorText(page), '<img id="pic" src="drop.png">', 'the editor took no text from the drop');
    assert.equal(dialogs.length, 1);
  });
});
