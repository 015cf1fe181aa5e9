// Recovery on the browser road (OPFS folders in Chromium): unsaved edits survive a tab closed
// without its leave warning and come back as unsaved edits when the folder is opened again,
// once the pupil has seen each file's changes and chosen which to bring back; a preview that
// froze the tab starts switched off in the next one.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  answerDialogs,
  closeSharedBrowser,
  openFolderThroughModal,
  openPage,
  pageDatabase,
  previewFrame,
  previewText,
  putStoredRecord,
  readOpfsFile,
  readStoredRecord,
} from './browser-harness.js';
import {
  badge,
  editorText,
  listedFiles,
  openProjectFolder,
  saveButtonText,
  typeAtEnd,
  waitFor,
  waitForEditorFile,
  writeBehindPage,
} from './editor-steps.js';
import { answerDraftsOffer, readDraftsOffer, waitForDraftsOffer } from './drafts-offer-steps.js';
import { messages } from '../../web/src/base/messages.js';
import { poll, sleep } from './wait.js';

after(closeSharedBrowser);
const hangNotice = messages.previewStoppedAfterHang;

// The texts of the drafts the page keeps, path -> text.
function keptDrafts(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open('TolamiSchoolDB');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const database = request.result;
          if (!database.objectStoreNames.contains('drafts')) {
            database.close();
            resolve({});
            return;
          }
          const all = database.transaction('drafts').objectStore('drafts').getAll();
          all.onsuccess = () => {
            database.close();
            resolve(Object.fromEntries(all.result.map((draft) => [draft.path, draft.text])));
          };
        };
      }),
  );
}

// Closes the tab the hard way (no leave warning) and opens the page again in a new tab of
// the same browser profile, answering its dialogs like openPage does.
async function reopenTab(session) {
  await session.page.close({ runBeforeUnload: false });
  const page = await session.context.newPage();
  session.dialogs.length = 0;
  answerDialogs(page, session.dialogs);
  await page.goto(`${session.url}/index.html`);
  await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
  session.page = page;
  return page;
}

// Opens the folder again; with `offer`, answers the drafts offer as it says ({ keep: paths
// or null for "모두 버리기" }) and resolves to what it showed.
async function openFolderAgain(page, name, offer = null) {
  await openFolderThroughModal(page, name);
  await page.waitForSelector('#workspace-view:not(.hidden)');
  let shown = null;
  if (offer) {
    shown = await waitForDraftsOffer(page);
    await page.evaluate(answerDraftsOffer, offer.keep);
  }
  await waitForEditorFile(page, 'index.html');
  return shown;
}

// Types at the end of the open file (unlocking the editor first unless it is already open
// for edits) and waits until its draft is kept.
async function typeDraft(page, typed, { unlock = true, path = 'index.html' } = {}) {
  if (unlock) await page.click('#btn-toggle-edit');
  await typeAtEnd(page, typed);
  await waitFor(async () => (await keptDrafts(page))[path]?.endsWith(typed), `the draft of ${path}`);
}

const offerOfIndex = (changes, lines) => ({
  title: messages.draftsOfferTitle,
  focused: 'drafts-offer-restore',
  files: [{ file: 'index.html 되살리기', ticked: true, changes, lines, more: '' }],
});

test('a tab closed without its leave warning gets its edits back as unsaved edits', async () => {
  const session = await openPage({ shared: true });
  try {
    await openProjectFolder(session, 'drafts-yes', { 'index.html': 'x', 'b.css': 'b' });
    await typeDraft(session.page, 'yz');
    const page = await reopenTab(session);
    const shown = await openFolderAgain(page, 'drafts-yes', { keep: ['index.html'] });
    assert.deepEqual(shown, offerOfIndex('1줄 추가, 1줄 삭제', ['− x', '+ xyz']));
    assert.deepEqual(session.dialogs, [], 'the offer is the page\'s own question');
    await waitFor(async () => (await editorText(page)) === 'xyz', 'the draft text in the editor');
    assert.deepEqual(
      (await listedFiles(page)).map((row) => [row.path, row.unsaved]),
      [['index.html', true], ['b.css', false]],
    );
    assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);
    assert.equal((await badge(page)).className, 'status-badge orange');
    assert.equal((await readOpfsFile(page, 'drafts-yes', 'index.html')).toString('utf8'), 'x', 'the file on disk is unchanged');
  } finally {
    await session.close();
  }
});

test('declining the drafts drops them: the file as on disk, and no question next time', async () => {
  const session = await openPage({ shared: true });
  try {
    await openProjectFolder(session, 'drafts-no', { 'index.html': 'x' });
    await typeDraft(session.page, 'yz');
    let page = await reopenTab(session);
    await openFolderAgain(page, 'drafts-no', { keep: null });
    await waitFor(async () => Object.keys(await keptDrafts(page)).length === 0, 'the drafts dropped');
    assert.equal(await editorText(page), 'x');
    assert.equal(await saveButtonText(page), messages.saveButton);

    // The first file opens only once the offer is answered: its being shown means none came.
    page = await reopenTab(session);
    await openFolderAgain(page, 'drafts-no');
    assert.equal(await page.evaluate(readDraftsOffer), null, 'nothing is asked once the drafts are gone');
    assert.deepEqual(session.dialogs, []);
  } finally {
    await session.close();
  }
});

// Drafts as an earlier run (or anything else writing into the page's database) left them.
const plantDrafts = (page, key, drafts) =>
  Promise.all(
    Object.entries(drafts).map(([path, text]) =>
      putStoredRecord(page, 'drafts', { id: `${key}:draft:${path}`, projectKey: key, path, text, savedAt: Date.now() }),
    ),
  );

// Whether the previewed page (a frame of an origin of its own) holds an element with that id.
const previewHas = async (page, id) => {
  const frame = await previewFrame(page);
  return frame ? frame.evaluate((id) => Boolean(document.getElementById(id)), id).catch(() => false) : false;
};

test('each draft is offered with its file and changed lines, none runs before the answer, and only the ticked come back', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    const files = { 'index.html': '<h1 id="disk">게임</h1>', 'style.css': 'h1 { color: red; }' };
    await openProjectFolder(session, 'drafts-pick', files);
    await page.click('#btn-back-home');
    const planted = ['<h1 id="disk">게임</h1>', '<p id="planted">1</p>', '<p>2</p>', '<p>3</p>', '<p>4</p>', `<p>${'긴 줄'.repeat(40)}</p>`];
    await plantDrafts(page, 'folder:drafts-pick', { 'index.html': planted.join('\n'), 'style.css': 'h1 { color: blue; }' });

    await openFolderThroughModal(page, 'drafts-pick');
    const shown = await waitForDraftsOffer(page);
    assert.deepEqual(shown.files, [
      {
        file: 'index.html 되살리기',
        ticked: true,
        changes: '5줄 추가',
        lines: ['+ <p id="planted">1</p>', '+ <p>2</p>', '+ <p>3</p>', '+ <p>4</p>'],
        more: '그 밖에 1줄이 더 바뀌어요.',
      },
      { file: 'style.css 되살리기', ticked: true, changes: '1줄 추가, 1줄 삭제', lines: ['− h1 { color: red; }', '+ h1 { color: blue; }'], more: '' },
    ]);
    assert.equal(await previewHas(page, 'planted'), false, 'the draft has not run in the preview');

    await page.uncheck('#drafts-offer input[value="index.html"]');
    await page.click('#drafts-offer-restore');
    await waitForEditorFile(page, 'index.html');
    assert.equal(await editorText(page), files['index.html']);
    assert.deepEqual(
      (await listedFiles(page)).map((row) => [row.path, row.unsaved]),
      [['index.html', false], ['style.css', true]],
    );
    await waitFor(() => previewHas(page, 'disk'), 'the preview of the folder\'s index.html');
    assert.equal(await previewHas(page, 'planted'), false);
    assert.deepEqual(await keptDrafts(page), { 'style.css': 'h1 { color: blue; }' }, 'the unticked draft is dropped');
  } finally {
    await session.close();
  }
});

test('a long changed line is cut in the offer, and Escape leaves every draft for the next opening', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    await openProjectFolder(session, 'drafts-later', { 'index.html': 'x' });
    await page.click('#btn-back-home');
    const long = `<p>${'가'.repeat(100)}</p>`;
    await plantDrafts(page, 'folder:drafts-later', { 'index.html': long });
    await openFolderThroughModal(page, 'drafts-later');
    const shown = await waitForDraftsOffer(page);
    assert.deepEqual(shown.files[0].lines, ['− x', `+ ${long.slice(0, 79)}…`]);
    await page.keyboard.press('Escape');
    await waitForEditorFile(page, 'index.html');
    assert.equal(await editorText(page), 'x');
    assert.deepEqual(await keptDrafts(page), { 'index.html': long }, 'the draft stays');

    await page.click('#btn-back-home');
    await openFolderThroughModal(page, 'drafts-later');
    assert.equal((await waitForDraftsOffer(page)).files.length, 1, 'offered again');
  } finally {
    await session.close();
  }
});

test('saving drops the draft, and a draft equal to the file is dropped without a question', async () => {
  const session = await openPage({ shared: true });
  try {
    await openProjectFolder(session, 'drafts-saved', { 'index.html': 'x' });
    await typeDraft(session.page, 'yz');
    await session.page.keyboard.press('Control+S');
    await waitFor(async () => Object.keys(await keptDrafts(session.page)).length === 0, 'the draft dropped by saving');

    // A draft whose text the file already has (saved elsewhere) asks nothing.
    await typeDraft(session.page, '!', { unlock: false });
    await writeBehindPage(session.page, 'drafts-saved', 'index.html', 'xyz!');
    const page = await reopenTab(session);
    await openFolderAgain(page, 'drafts-saved');
    await waitFor(async () => Object.keys(await keptDrafts(page)).length === 0, 'the equal draft dropped');
    assert.deepEqual(session.dialogs, []);
    assert.equal(await editorText(page), 'xyz!');
  } finally {
    await session.close();
  }
});

test('the database of an earlier version keeps its recent projects and backups when drafts arrive', async () => {
  // A page of the same origin that is not the application, to build the old database first.
  const session = await openPage({ shared: true, path: '/no-page-here.html', waitReady: false });
  try {
    const { page } = session;
    await page.evaluate(
      ({ name }) =>
        new Promise((resolve, reject) => {
          const request = indexedDB.open(name, 2);
          request.onerror = () => reject(request.error);
          request.onupgradeneeded = () => {
            const database = request.result;
            const projects = database.createObjectStore('projects', { keyPath: 'id' });
            const backups = database.createObjectStore('backups', { keyPath: 'id' });
            projects.put({ id: '옛 프로젝트', name: '옛 프로젝트', handle: null, updatedAt: 1 });
            backups.put({ id: 'folder:옛 프로젝트:slot:1', projectKey: 'folder:옛 프로젝트', slot: '1', files: { 'index.html': 'old' } });
          };
          request.onsuccess = () => {
            request.result.close();
            resolve();
          };
        }),
      pageDatabase,
    );
    await page.goto(`${session.url}/index.html`);
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    await page.waitForSelector('#recent-list .project-card-title');
    assert.equal(await page.textContent('#recent-list .project-card-title'), '옛 프로젝트');
    assert.deepEqual((await readStoredRecord(page, 'backups', 'folder:옛 프로젝트:slot:1')).files, { 'index.html': 'old' });
    assert.deepEqual(await keptDrafts(page), {}, 'the drafts store exists and is empty');
  } finally {
    await session.close();
  }
});

// Waits until the tab stops answering: the preview's code froze it. A frozen tab runs no
// handler on its way out, which is what the next tab's start tells from a tab closed.
function waitUntilFrozen(page) {
  const answers = () => Promise.race([page.evaluate(() => 'answers').catch(() => 'answers'), sleep(1000).then(() => 'frozen')]);
  return poll(async () => (await answers()) === 'frozen', 'the tab frozen by its preview');
}

test('a preview that froze the tab starts switched off, with the reason, in the next tab', async () => {
  const session = await openPage({ shared: true });
  try {
    // Recursion without a loop statement: nothing the loop guard sees. The tab freezes once
    // the preview runs, so nothing waits on the page after the folder is chosen.
    await openFolderThroughModal(session.page, 'frozen', {
      'index.html': '<!doctype html><html><head></head><body><script src="hang.js"></script></body></html>',
      'hang.js': 'function count(n) { return n < 2 ? n : count(n - 1) + count(n - 2); }\ncount(80);\n',
    });
    await waitUntilFrozen(session.page);
    const page = await reopenTab(session);
    assert.equal(await page.isChecked('#server-toggle'), false, 'the preview starts switched off');
    const offPage = await page.getAttribute('#preview-frame', 'srcdoc');
    assert.ok(offPage.includes(hangNotice), `the notice in the preview area: ${offPage}`);
    await openFolderAgain(page, 'frozen');
    assert.equal(await page.isChecked('#server-toggle'), false, 'opening the project does not start it again');
    assert.ok((await page.getAttribute('#preview-frame', 'srcdoc')).includes(hangNotice));
  } finally {
    await session.close();
  }
});

// A preview counts as frozen only when the page ended while it was loading or settling and
// ran no handler on its way out. Each case loads a preview, ends the tab within the settling
// time, and opens the page again.
const hangLater = 'function count(n) { return n < 2 ? n : count(n - 1) + count(n - 2); }\nsetTimeout(() => count(80), 300);\n';
const settleCases = [
  {
    name: 'a tab reloaded right after the preview loaded starts with the preview on',
    files: { 'index.html': '<p>quick</p>' },
    end: async (session) => {
      await session.page.reload();
      await session.page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
      return session.page;
    },
    previewOn: true,
  },
  {
    name: 'a tab closed right after the preview loaded starts with the preview on in the next tab',
    files: { 'index.html': '<p>quick</p>' },
    end: (session) => reopenTab(session),
    previewOn: true,
  },
  {
    name: 'a preview that freezes the tab from a timer after loading starts switched off in the next tab',
    files: {
      'index.html': '<!doctype html><html><head></head><body><p>quick</p><script src="later.js"></script></body></html>',
      'later.js': hangLater,
    },
    end: async (session) => {
      await waitUntilFrozen(session.page);
      return reopenTab(session);
    },
    previewOn: false,
  },
];

for (const { name, files, end, previewOn } of settleCases) {
  test(name, async () => {
    const session = await openPage({ shared: true });
    try {
      const folder = `settle-${settleCases.findIndex((c) => c.name === name)}`;
      await openFolderThroughModal(session.page, folder, files);
      await waitFor(
        async () =>
          (await previewText(session.page)).includes('quick') &&
          (await session.page.evaluate(() => localStorage.getItem('tolami.previewLoading') !== null)),
        'the preview loaded and still settling',
      );
      const page = await end(session);
      assert.equal(await page.isChecked('#server-toggle'), previewOn, 'the preview switch');
      const offPage = (await page.getAttribute('#preview-frame', 'srcdoc')) ?? '';
      assert.equal(offPage.includes(hangNotice), !previewOn, `the notice in the preview area: ${offPage}`);
    } finally {
      await session.close();
    }
  });
}
