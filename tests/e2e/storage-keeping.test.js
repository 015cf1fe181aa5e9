// What the page does to keep the pupil's data in the browser (Chromium, OPFS folders): it asks
// for persistent storage once a project is opened, and says in one line over the file list
// when drafts cannot be kept (no database, or writes refused as when the storage is full)
// instead of losing them silently.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser, openPage } from './browser-harness.js';
import { openProjectFolder, typeAtEnd, waitFor } from './editor-steps.js';
import { messages } from '../../web/src/base/messages.js';

after(closeSharedBrowser);

const notice = (page) =>
  page.$eval('#drafts-notice', (line) => ({
    shown: !line.classList.contains('hidden'),
    text: line.textContent,
    role: line.getAttribute('role'),
  }));

// A page whose start-up was changed by `script` (run before the page's own scripts).
async function openChangedPage(script) {
  const session = await openPage({ shared: true, waitReady: false, path: '/no-page-here.html' });
  await session.page.addInitScript(script);
  await session.page.goto(`${session.url}/index.html`);
  await session.page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
  return session;
}

function countPersistCalls() {
  window.persistCalls = 0;
  const persist = navigator.storage.persist.bind(navigator.storage);
  navigator.storage.persist = () => {
    window.persistCalls += 1;
    return persist();
  };
}

test('persistent storage is asked for once a project is opened, and once only', async () => {
  const session = await openChangedPage(countPersistCalls);
  try {
    const { page } = session;
    assert.equal(await page.evaluate(() => window.persistCalls), 0, 'not asked at start-up');
    await openProjectFolder(session, 'first', { 'index.html': '<p>1</p>' });
    assert.equal(await page.evaluate(() => window.persistCalls), 1);
    await page.click('#btn-back-home');
    await openProjectFolder(session, 'second', { 'index.html': '<p>2</p>' });
    assert.equal(await page.evaluate(() => window.persistCalls), 1, 'not asked again');
  } finally {
    await session.close();
  }
});

// Refuses every open of the page's database, as a browser with storage switched off does.
function refuseDatabase() {
  indexedDB.open = () => {
    throw new DOMException('The user denied permission to access the database.', 'SecurityError');
  };
}

// Aborts every transaction that writes a draft while window.storageFull is set, as the
// browser does when the storage is full.
function refuseDraftsWhenFull() {
  window.storageFull = true;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    const request = put.apply(this, args);
    if (this.name === 'drafts' && window.storageFull) this.transaction.abort();
    return request;
  };
}

test('without a database the line says drafts are not kept as soon as a project opens', async () => {
  const session = await openChangedPage(refuseDatabase);
  try {
    const { page } = session;
    assert.equal((await notice(page)).shown, false);
    await openProjectFolder(session, 'no-database', { 'index.html': '<p>x</p>' });
    assert.deepEqual(await notice(page), { shown: true, text: messages.draftsNotKept, role: 'status' });
    assert.equal(
      messages.draftsNotKept,
      '브라우저 저장 공간을 쓸 수 없거나 가득 차서, 저장하지 않은 변경을 보관하지 못하고 있어요. 자주 저장해 주세요.',
    );
  } finally {
    await session.close();
  }
});

test('a draft the storage refuses shows the line, and it goes once a draft is kept again', async () => {
  const session = await openChangedPage(refuseDraftsWhenFull);
  try {
    const { page } = session;
    await openProjectFolder(session, 'full', { 'index.html': '<p>x</p>' });
    assert.equal((await notice(page)).shown, false, 'nothing said before a draft is refused');
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '<p>y</p>');
    await waitFor(async () => (await notice(page)).shown, 'the line');
    assert.deepEqual(await notice(page), { shown: true, text: messages.draftsNotKept, role: 'status' });

    await page.evaluate(() => (window.storageFull = false));
    await typeAtEnd(page, '<p>z</p>');
    await waitFor(async () => !(await notice(page)).shown, 'the line gone');
  } finally {
    await session.close();
  }
});
