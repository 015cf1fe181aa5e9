// Bringing files into a project, on both roads: the file chooser behind "파일 가져오기" and a
// drop on the workspace, what reaches the folder (byte for byte), the file list, the map and
// the preview, every refusal in one alert, and the question before a file is replaced. In the
// window also: the host's import address, which takes one POST and nothing over the limit.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { mapThroughZip } from './editor-steps.js';
import { importCases, importLimit, onePixelPng, previewPictureWidth } from './file-import-cases.js';
import { onEachRoad, onRoad } from './roads.js';
import { editor, fileList, messages, toolbar } from './views.js';
import { poll } from './wait.js';

// The files the tests choose, written to disk first (the engine reads a chosen path itself),
// in a folder with a Korean name as a pupil's pictures folder has.
const scratch = mkdtempSync(join(tmpdir(), 'tolami-import-source-'));
const source = join(scratch, '내 사진');
mkdirSync(source);
after(() => rmSync(scratch, { recursive: true, force: true }));

// Chooses `files` ({ name, buffer }) in the chooser that "파일 가져오기" opens.
async function chooseFiles(project, files) {
  const paths = files.map(({ name, buffer }) => {
    const path = join(source, name);
    writeFileSync(path, buffer);
    return path;
  });
  const { multiple } = await project.chooseFiles('#btn-import-files', '#import-file-input', paths);
  assert.equal(multiple, true, 'the chooser takes several files');
}

// Drops `files` ({ name, buffer }) on the element, as a drag from the desktop would ->
// whether the page took the drop.
function dropFiles(project, selector, files) {
  return project.evaluate(
    (selector, files) => {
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
    selector,
    files.map(({ name, buffer }) => ({ name, base64: buffer.toString('base64') })),
  );
}

const waitForListed = (project, path) =>
  project.waitFor((path) => [...document.querySelectorAll('#file-list .file-name')].some((name) => name.title === path), { args: [path] });

async function waitForBytes(project, path, bytes, what = `${path} on disk, byte for byte`) {
  await poll(async () => (await project.readBytes(path))?.equals(bytes), what).catch(() => {});
  assert.deepEqual(await project.readBytes(path), bytes, what);
}

// The previewed page shows its picture (a 1 x 1 PNG).
async function waitForPicture(project) {
  assert.equal(await project.waitForFrame(previewPictureWidth), 1, 'the picture in the preview');
}

// The (non-empty) file's bytes as the preview's virtual server answers them, asked from the
// previewed page; asked again when the preview loads anew meanwhile (a navigation ends the
// fetch).
async function servedBytes(project, name) {
  const served = await project.waitForFrame(
    async (name) => {
      const response = await fetch(encodeURIComponent(name));
      const bytes = new Uint8Array(await response.arrayBuffer());
      let text = '';
      for (const byte of bytes) text += String.fromCharCode(byte);
      return btoa(text);
    },
    { args: [name] },
  );
  return Buffer.from(served, 'base64');
}

const rowOf = async (project, path) => (await fileList(project).rows()).find((row) => row.path === path);

onEachRoad('bringing files into a project', (road) => {
  test('the chooser copies pictures, sounds and Korean names into the folder; list, map and preview follow at once', async () => {
    const project = await road.openProject('chooser', { 'index.html': '<img id="pic" src="cat.png">', 'style.css': 'p {}' });
    try {
      // An unsaved edit of another file, which bringing files in leaves alone.
      await editor(project).unlock();
      await editor(project).typeAtEnd('<b>mine</b>');
      await poll(async () => (await toolbar(project).state()).save === messages.saveButtonUnsaved, 'the unsaved mark');
      // The preview has loaded the page and found no picture to show.
      await project.waitForFrame(() => document.getElementById('pic')?.complete);
      assert.equal(await project.frameEvaluate(previewPictureWidth), 0, 'no picture yet');

      const chosen = importCases.chooser;
      await chooseFiles(project, chosen);
      for (const { name, buffer } of chosen) await waitForBytes(project, name, buffer);
      for (const { name } of chosen) await waitForListed(project, name);
      await waitForPicture(project);
      // The map holds the bytes as they are: the preview's virtual server answers from it.
      for (const { name, buffer } of chosen) assert.deepEqual(await servedBytes(project, name), buffer, `${name} as the preview gets it`);
      // The ZIP export writes the map as it is (a download Chromium's driver catches).
      if (project.road === 'browser') {
        const zipped = new Map(await mapThroughZip(project.page));
        for (const { name, buffer } of chosen) assert.equal(zipped.get(name), buffer.toString('hex'), `${name} in the map`);
      }

      await project.settled();
      assert.deepEqual(project.dialogs(), [], 'nothing asked, nothing refused');
      assert.equal(await editor(project).text(), '<img id="pic" src="cat.png"><b>mine</b>', 'the edit is still there');
      assert.equal((await toolbar(project).state()).save, messages.saveButtonUnsaved);
      assert.equal((await rowOf(project, 'index.html')).unsaved, true);
    } finally {
      await project.close();
    }
  });

  test('names and sizes the project cannot take are refused per file, in one alert; the others are copied', async () => {
    const project = await road.openProject('refusals', { 'index.html': 'x' });
    try {
      const { files, alert } = importCases.refusals;
      await chooseFiles(project, files);
      assert.deepEqual(await project.waitForDialog(1), { type: 'alert', message: alert });
      await waitForListed(project, 'ok.png');
      await waitForBytes(project, 'ok.png', onePixelPng);
      assert.deepEqual(await project.listFiles(), ['index.html', 'ok.png'], 'nothing refused is in the project');
      await project.settled();
      assert.equal(project.dialogs().length, 1);
    } finally {
      await project.close();
    }
  });

  test('a name the folder already has is replaced only when the pupil says yes', async () => {
    const files = { 'index.html': 'x', 'cat.png': Buffer.from('old picture'), 'style.css': 'p { color: red; }' };
    const project = await road.openProject('replace', files);
    try {
      project.answerDialogs(false);
      const question = { type: 'confirm', message: messages.importReplaceQuestion('cat.png') };

      await chooseFiles(project, [{ name: 'cat.png', buffer: onePixelPng }]);
      assert.deepEqual(await project.waitForDialog(1), question);
      await project.settled();
      assert.deepEqual(await project.readBytes('cat.png'), Buffer.from('old picture'), 'no: kept');

      project.answerDialogs(true);
      await chooseFiles(project, [{ name: 'cat.png', buffer: onePixelPng }]);
      assert.deepEqual(await project.waitForDialog(2), question);
      await waitForBytes(project, 'cat.png', onePixelPng, 'yes: replaced');
      // No temporary file of the replace is left behind.
      assert.deepEqual((await project.listFiles()).filter((path) => basename(path).startsWith('.')), []);

      // A file added from outside since the project was opened is asked about too.
      await project.writeFile('notes.txt', 'written outside');
      project.answerDialogs(false);
      await chooseFiles(project, [{ name: 'notes.txt', buffer: Buffer.from('brought in') }]);
      assert.deepEqual(await project.waitForDialog(3), { type: 'confirm', message: messages.importReplaceQuestion('notes.txt') });
      await project.settled();
      assert.equal(await project.readFile('notes.txt'), 'written outside');

      // The file shown, replaced, shows its new text.
      await fileList(project).open('style.css');
      project.answerDialogs(true);
      await chooseFiles(project, [{ name: 'style.css', buffer: Buffer.from('p { color: blue; }') }]);
      await poll(async () => (await editor(project).text()) === 'p { color: blue; }', 'the new text in the editor');
      assert.deepEqual(project.dialogs()[3], { type: 'confirm', message: messages.importReplaceQuestion('style.css') });
      await project.settled();
      assert.equal(project.dialogs().length, 4);
    } finally {
      await project.close();
    }
  });

  test('files go into the folder of the file shown when it is in a subfolder', async () => {
    const project = await road.openProject('subfolder', { 'index.html': '<img id="pic" src="img/new.png">', 'img/old.png': onePixelPng });
    try {
      await project.click('#file-list .file-item .file-name[title="img/old.png"]');
      await project.waitFor(
        () =>
          document.getElementById('active-tab-name').textContent === 'img/old.png' &&
          Boolean(document.querySelector('#image-preview-container:not(.hidden) img')),
      );
      await chooseFiles(project, [{ name: 'new.png', buffer: onePixelPng }]);
      await waitForListed(project, 'img/new.png');
      await waitForBytes(project, 'img/new.png', onePixelPng);
      assert.deepEqual(await project.listFiles(), ['img/new.png', 'img/old.png', 'index.html']);
      await waitForPicture(project);
      await project.settled();
      assert.deepEqual(project.dialogs(), []);
    } finally {
      await project.close();
    }
  });

  test('files dropped on the workspace are brought in as chosen ones are', async () => {
    const project = await road.openProject('dropped', { 'index.html': '<img id="pic" src="drop.png">' });
    try {
      const taken = await dropFiles(project, '#monaco-editor-container .view-lines', [
        { name: 'drop.png', buffer: onePixelPng },
        { name: 'memo.doc', buffer: Buffer.from('x') },
      ]);
      assert.equal(taken, true, 'the page took the drop');
      await waitForListed(project, 'drop.png');
      assert.deepEqual(await project.waitForDialog(1), { type: 'alert', message: messages.importRefused('memo.doc', messages.nameHasWrongType) });
      await waitForBytes(project, 'drop.png', onePixelPng);
      await waitForPicture(project);
      assert.equal(await editor(project).text(), '<img id="pic" src="drop.png">', 'the editor took no text from the drop');
      await project.settled();
      assert.equal(project.dialogs().length, 1);
    } finally {
      await project.close();
    }
  });
});

onRoad('window', "the host's import address", (road) => {
  test('the host writes only a POST to an unused import address, and refuses more than 20 MB by itself', async () => {
    const project = await road.openProject('import-address', { 'index.html': 'x' });
    try {
      const answers = await project.evaluate(
        async (folderPath, limit) => {
          const ticket = (filePath) => window.__TOLAMI_HOST__.invoke('import:ticket', { folderPath, filePath });
          const post = async (address, body, method = 'POST') => {
            const response = await fetch(new URL(address, 'tolami://app/'), { method, body });
            return [response.status, await response.text()];
          };
          const once = await ticket('once.txt');
          const got = await ticket('got.txt');
          const over = await ticket('over.mp4');
          return {
            first: await post(once, new TextEncoder().encode('first')),
            again: await post(once, new TextEncoder().encode('again')),
            get: await post(got, undefined, 'GET'),
            getUsedUp: await post(got, new TextEncoder().encode('late')),
            over: await post(over, new Uint8Array(limit + 1)),
            refusedPath: await ticket('../outside.png').then(String, String),
          };
        },
        project.folder,
        importLimit,
      );
      // The host's own texts (its answers to the address, the path rule's refusal).
      const unusable = '파일을 받을 수 없습니다. 파일 가져오기를 다시 해 보세요.';
      assert.deepEqual(answers, {
        first: [200, ''],
        again: [403, unusable],
        get: [403, unusable],
        getUsedUp: [403, unusable],
        over: [422, messages.fileTooLarge],
        refusedPath: '프로젝트 폴더 밖의 파일은 사용할 수 없습니다.',
      });
      assert.equal(await project.readFile('once.txt'), 'first');
      assert.deepEqual(await project.listFiles(), ['index.html', 'once.txt'], 'nothing else written');
      assert.equal(existsSync(join(dirname(project.folder), 'outside.png')), false, 'nothing outside the project');
    } finally {
      await project.close();
    }
  });
});
