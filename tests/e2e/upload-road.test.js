// A browser without the folder chooser (Firefox, Safari) whose own storage keeps no files
// either (a private window, an engine with it switched off): the home card uploads the
// folder instead. The project opens from memory, read-only on disk; edits stay unsaved and in
// drafts, backups work, and the work leaves as the ZIP download. Chromium with its chooser
// and its origin-private file system removed stands in for such a browser (where the storage
// keeps files, the upload is kept there: app-storage.test.js).
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { closeSharedBrowser, previewFrame, previewText, readStoredRecord, withPage } from './browser-harness.js';
import { badge, listedFiles, mapThroughZip, saveButtonText, typeAtEnd, waitFor, waitForDialogs } from './editor-steps.js';
import { answerDraftsOffer, waitForDraftsOffer } from './drafts-offer-steps.js';
import { uploadThroughCard, writeFolder } from './upload-steps.js';
import { messages } from './views.js';

after(closeSharedBrowser);

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

const files = {
  'index.html': '<h1>쿠키</h1><img src="img/cat.png">',
  'style.css': 'h1 { color: tomato; }',
  'img/cat.png': PNG,
  '.git/config': 'hidden',
};

const notice =
  '이 브라우저에서는 폴더에 바로 저장할 수 없어요. 고친 내용은 이 브라우저에 보관되니, 다 만들면 [ZIP 압축]으로 내려받으세요. 폴더에 바로 저장하려면 Chrome, Edge 또는 Whale에서 열어 주세요.';

async function withoutChooser(page) {
  await page.addInitScript(() => {
    delete window.showDirectoryPicker;
    delete Window.prototype.showDirectoryPicker;
    delete StorageManager.prototype.getDirectory;
  });
  await page.reload();
  await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
}

test('the uploaded folder opens from memory: edits stay unsaved and in drafts, backups and the ZIP take them, the disk is never written', async () => {
  const { scratch, folder } = writeFolder(files);
  try {
    await withPage({ shared: true }, async (session) => {
      const { page } = session;
      await withoutChooser(page);
      assert.equal(await page.isVisible('#modal-confirm'), false);
      await uploadThroughCard(page, folder);

      await waitFor(async () => (await listedFiles(page)).length === 3, 'the file list');
      assert.deepEqual((await listedFiles(page)).map(({ path }) => path).sort(), ['img/cat.png', 'index.html', 'style.css']);
      assert.equal(await page.textContent('#project-title'), 'cookie-upload');
      assert.equal(await page.textContent('#uploaded-folder-notice'), notice);
      assert.equal(await page.isVisible('#uploaded-folder-notice'), true);
      assert.equal((await badge(page)).text, ' 태블릿 모드 (디스크 저장 안 됨)');
      // The preview runs the project, the picture included.
      await waitFor(async () => (await previewText(page)).includes('쿠키'), 'the preview');
      await (await previewFrame(page)).waitForFunction(() => document.querySelector('img')?.naturalWidth === 1);

      await page.click('#btn-toggle-edit');
      await typeAtEnd(page, '<p>더 많이</p>');
      await page.keyboard.press('Control+s');
      await waitFor(async () => (await previewText(page)).includes('더 많이'), 'the preview showing the edit');
      // Saving keeps the edit as unsaved, in its draft; the folder on the disk is unchanged.
      assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);
      const draft = await waitFor(() => readStoredRecord(page, 'drafts', 'folder:cookie-upload:draft:index.html'), 'the draft');
      assert.equal(draft.text, `${files['index.html']}<p>더 많이</p>`);
      assert.equal(readFileSync(join(folder, 'index.html'), 'utf8'), files['index.html']);

      // Locking keeps the edit unsaved, without asking to save.
      await page.click('#btn-toggle-edit');
      assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);

      // A backup takes the edits from memory, without a save first.
      await page.click('#btn-save-backup');
      await waitFor(async () => (await page.textContent('#backup-status')).startsWith('슬롯 1에 2개 텍스트 파일 백업 완료'), 'the backup');
      const backup = await readStoredRecord(page, 'backups', 'folder:cookie-upload:slot:1');
      assert.equal(backup.files['index.html'], draft.text);

      // The ZIP holds the edited text and the picture's bytes.
      const zipped = Object.fromEntries(await mapThroughZip(page));
      assert.equal(Buffer.from(zipped['index.html'], 'hex').toString(), draft.text);
      assert.equal(zipped['img/cat.png'], PNG.toString('hex'));
      assert.equal(zipped['.git/config'], undefined);
      assert.deepEqual(session.dialogs, []);

      // Leaving warns (the edit is not in the folder); uploading the folder again in a new
      // page offers the kept edit back.
      await page.reload();
      assert.equal((await waitForDialogs(session, 1)).type, 'beforeunload');
      await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
      await uploadThroughCard(page, folder);
      const offer = await waitForDraftsOffer(page);
      assert.deepEqual(offer.files.map((file) => [file.file, file.changes]), [['index.html 되살리기', '1줄 추가, 1줄 삭제']]);
      await page.evaluate(answerDraftsOffer, ['index.html']);
      assert.equal(session.dialogs.length, 1, 'only the leave warning');
      await waitFor(async () => (await saveButtonText(page)) === '저장*', 'the edit back as unsaved');
      await waitFor(async () => (await previewText(page)).includes('더 많이'), 'the preview with the kept edit');
      assert.equal(readFileSync(join(folder, 'index.html'), 'utf8'), files['index.html']);
    });
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('a file made in an uploaded project lives in memory and leaves in the ZIP', async () => {
  const { scratch, folder } = writeFolder({ 'index.html': '<p>hi</p>' });
  try {
    await withPage({ shared: true }, async (session) => {
      const { page } = session;
      await withoutChooser(page);
      await uploadThroughCard(page, folder);
      await waitFor(async () => (await listedFiles(page)).length === 1, 'the file list');
      await page.click('#btn-add-style-file');
      await waitFor(async () => (await listedFiles(page)).some(({ path }) => path === 'style.css'), 'the new file listed');
      assert.deepEqual(Object.keys(Object.fromEntries(await mapThroughZip(page))).sort(), ['index.html', 'style.css']);
      assert.throws(() => readFileSync(join(folder, 'style.css')), /ENOENT/, 'nothing is written to the disk');
    });
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('in an uploaded project a new folder, a file made in it and a picture moved into it live in memory and leave in the ZIP', async () => {
  const { scratch, folder } = writeFolder({ 'index.html': '<img src="images/cat.png">', 'img/cat.png': PNG });
  try {
    await withPage({ shared: true }, async (session) => {
      const { page } = session;
      await withoutChooser(page);
      await uploadThroughCard(page, folder);
      await waitFor(async () => (await listedFiles(page)).length === 2, 'the file list');
      const answers = ['images', 'images/gallery.html', 'images/cat.png'];
      page.answerDialog = (dialog) => (dialog.type() === 'prompt' ? answers.shift() : true);
      await page.click('#btn-new-folder');
      await page.click('#file-list .folder-item .file-name[data-folder="images"]');
      await waitFor(async () => (await page.textContent('#active-tab-name')) === 'images/gallery.html', 'the new file');
      await page.click('#file-list .file-item .file-name[title="img/cat.png"]');
      await waitFor(async () => (await page.textContent('#active-tab-name')) === 'img/cat.png', 'the picture');
      await page.click('#btn-rename-file');
      await waitFor(async () => (await page.textContent('#active-tab-name')) === 'images/cat.png', 'the moved picture');
      assert.equal(session.dialogs.filter(({ type }) => type === 'alert').length, 0, JSON.stringify(session.dialogs));
      const zipped = new Map(await mapThroughZip(page));
      assert.deepEqual([...zipped.keys()].sort(), ['images/cat.png', 'images/gallery.html', 'index.html']);
      assert.equal(zipped.get('images/cat.png'), PNG.toString('hex'));
      // The preview follows the move.
      await (await previewFrame(page)).waitForFunction(() => document.querySelector('img')?.naturalWidth === 1);
      assert.throws(() => readFileSync(join(folder, 'images', 'gallery.html')), /ENOENT/, 'nothing is written to the disk');
    });
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
