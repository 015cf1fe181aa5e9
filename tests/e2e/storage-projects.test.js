// Projects on the browser road are told apart by their folder, not by their name (Chromium,
// OPFS folders): two folders called "내 게임" have their own card, drafts and backups; a
// record that an earlier version keyed by the folder's name still opens its own folder with
// its data; a removed card's folder, opened again, is still the same project.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  closeSharedBrowser,
  fillOpfsFolder,
  openPage,
  pageDatabase,
  putStoredRecord,
  readStoredRecord,
} from './browser-harness.js';
import { clickThroughFolderModal } from './folder-modal.js';
import { editorText, typeAtEnd, waitFor, waitForEditorFile } from './editor-steps.js';
import { answerDraftsOffer, readDraftsOffer, waitForDraftsOffer } from './drafts-offer-steps.js';

after(closeSharedBrowser);

const name = '내 게임';

// The directory picker answers the OPFS folder at `pieces` (["class-a", "내 게임"]).
async function usePickerPath(page, pieces) {
  await page.evaluate((pieces) => {
    window.showDirectoryPicker = async () => {
      let folder = await navigator.storage.getDirectory();
      for (const piece of pieces) folder = await folder.getDirectoryHandle(piece);
      return folder;
    };
  }, pieces);
}

// Two folders of one name in different places.
async function fillTwoFolders(page) {
  await fillOpfsFolder(page, 'class-a', { [`${name}/index.html`]: '<h1>A</h1>' });
  await fillOpfsFolder(page, 'class-b', { [`${name}/index.html`]: '<h1>B</h1>' });
}

// Opens the folder at `pieces` through the home card; with `offer` ({ keep }) the drafts
// offer is awaited and answered. -> what the offer showed, or null when none came (the
// first file opens only after it).
async function openAt(page, pieces, offer = null) {
  if (await page.isVisible('#workspace-view')) await goHome(page);
  await usePickerPath(page, pieces);
  await clickThroughFolderModal((selector) => page.click(selector));
  await page.waitForSelector('#workspace-view:not(.hidden)');
  let shown = null;
  if (offer) {
    shown = await waitForDraftsOffer(page);
    await page.evaluate(answerDraftsOffer, offer.keep);
  }
  await waitForEditorFile(page, 'index.html');
  if (!offer) assert.equal(await page.evaluate(readDraftsOffer), null);
  return shown;
}

async function goHome(page) {
  page.answerDialog = () => true;
  await page.click('#btn-back-home');
  await page.waitForSelector('#home-view:not(.hidden)');
}

const allRecords = (page, store) =>
  page.evaluate(
    ({ database, store }) =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open(database.name, database.version);
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const all = request.result.transaction(store).objectStore(store).getAll();
          all.onsuccess = () => {
            request.result.close();
            resolve(all.result.map(({ handle, ...rest }) => rest));
          };
        };
      }),
    { database: pageDatabase, store },
  );

const projectIds = async (page) => (await allRecords(page, 'projects')).map((record) => record.id).sort();

async function typeDraft(page, typed) {
  await page.click('#btn-toggle-edit');
  await typeAtEnd(page, typed);
  await waitFor(
    async () => (await allRecords(page, 'drafts')).some((draft) => draft.text.endsWith(typed)),
    `the draft "${typed}"`,
  );
}

async function saveBackupInSlot1(page) {
  const before = await page.textContent('#backup-status');
  await page.click('#btn-save-backup');
  await waitFor(async () => (await page.textContent('#backup-status')) !== before, 'the backup');
}

// Waits until slot 1's option says it is empty, or holds a backup (the slots are read after
// the project opens).
const slot1Says = (page, expected) =>
  waitFor(async () => {
    const label = await page.textContent('#backup-slot-select option[value="1"]');
    return expected === 'empty' ? label === '슬롯 1 · 비어 있음' : /^슬롯 1 · .+ 저장$/.test(label);
  }, `slot 1 ${expected}`);

test('two folders of one name keep their own card, drafts and backups', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    await fillTwoFolders(page);

    await openAt(page, ['class-a', name]);
    await saveBackupInSlot1(page);
    await typeDraft(page, '<p>A의 글</p>');

    // The other folder: nothing of the first is offered or shown.
    await openAt(page, ['class-b', name]);
    assert.equal(await editorText(page), '<h1>B</h1>');
    await slot1Says(page, 'empty');
    await saveBackupInSlot1(page);

    await goHome(page);
    assert.deepEqual(
      await page.$$eval('#recent-list .project-card-title', (titles) => titles.map((title) => title.textContent)),
      [name, name],
    );
    const ids = await projectIds(page);
    assert.equal(ids.length, 2);
    assert.equal(ids[0], name, 'the first folder of the name keeps the name as its id');
    assert.match(ids[1], new RegExp(`^${name}/[0-9a-f-]{36}$`));
    const backups = await allRecords(page, 'backups');
    assert.deepEqual(
      backups.map((backup) => [backup.projectKey, backup.files['index.html']]).sort(),
      [[`folder:${ids[0]}`, '<h1>A</h1>'], [`folder:${ids[1]}`, '<h1>B</h1>']],
    );

    // Each card and the picker find the folder's own project again.
    await page.locator('.project-card').nth(1).locator('.btn-open').click();
    const shown = await waitForDraftsOffer(page);
    assert.deepEqual(shown.files.map((file) => file.file), ['index.html 되살리기']);
    await page.evaluate(answerDraftsOffer, ['index.html']);
    await waitFor(async () => (await editorText(page)) === '<h1>A</h1><p>A의 글</p>', 'A with its draft');
    await openAt(page, ['class-b', name]);
    assert.equal(await editorText(page), '<h1>B</h1>');
    await openAt(page, ['class-a', name], { keep: ['index.html'] });
    assert.equal((await projectIds(page)).length, 2, 'no third record');
  } finally {
    await session.close();
  }
});

test('a record keyed by the folder name, as earlier versions kept it, opens its own folder with its data', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    await fillTwoFolders(page);
    // The records as an earlier version wrote them for the folder in class-a.
    await page.evaluate(
      async ({ database, name }) => {
        const root = await navigator.storage.getDirectory();
        const handle = await (await root.getDirectoryHandle('class-a')).getDirectoryHandle(name);
        const opened = await new Promise((resolve, reject) => {
          const request = indexedDB.open(database.name, database.version);
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        const transaction = opened.transaction('projects', 'readwrite');
        transaction.objectStore('projects').put({ id: name, name, handle, updatedAt: Date.now() });
        await new Promise((resolve) => (transaction.oncomplete = resolve));
        opened.close();
      },
      { database: pageDatabase, name },
    );
    const key = `folder:${name}`;
    await putStoredRecord(page, 'backups', {
      id: `${key}:slot:1`,
      projectKey: key,
      slot: '1',
      projectName: name,
      savedAt: Date.now(),
      files: { 'index.html': '<h1>A 백업</h1>' },
    });
    await putStoredRecord(page, 'drafts', {
      id: `${key}:draft:index.html`,
      projectKey: key,
      path: 'index.html',
      text: '<h1>A 초안</h1>',
      savedAt: Date.now(),
    });

    // The other folder of that name is a new project.
    await openAt(page, ['class-b', name]);
    await slot1Says(page, 'empty');
    // The folder the record belongs to gets its draft and backup.
    const shown = await openAt(page, ['class-a', name], { keep: ['index.html'] });
    assert.deepEqual(shown.files[0].lines, ['− <h1>A</h1>', '+ <h1>A 초안</h1>']);
    assert.equal(await editorText(page), '<h1>A 초안</h1>');
    await slot1Says(page, 'filled');
    const ids = await projectIds(page);
    assert.equal(ids[0], name);
    assert.equal(ids.length, 2);
  } finally {
    await session.close();
  }
});

test('a folder whose card was removed is the same project when opened again, and its name stays its own', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    await fillTwoFolders(page);
    await openAt(page, ['class-a', name]);
    await saveBackupInSlot1(page);
    await goHome(page);
    await page.click('.project-card .btn-delete');
    await page.waitForSelector('#recent-list > .empty-recent');

    // Another folder of the name opened now does not become the removed card's project.
    await openAt(page, ['class-b', name]);
    await slot1Says(page, 'empty');
    await openAt(page, ['class-a', name]);
    await slot1Says(page, 'filled');
    await goHome(page);
    assert.equal(await page.locator('.project-card').count(), 2, 'the card is back');
    assert.equal((await readStoredRecord(page, 'projects', name)).forgotten, undefined);
  } finally {
    await session.close();
  }
});
