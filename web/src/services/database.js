// The browser's own database: the recent-project list of the home view, the three backup
// slots of each project, the drafts (the text of files with unsaved edits) and the save
// history of each file (its records are kept by save-history.js). Nothing
// here ever reaches a server. When the database cannot be opened every read gives its empty
// result and every write is dropped (a backup is refused), so the page works without it.

import { messages } from '../base/messages.js';
import { folderRecordFor } from '../base/project-identity.js';

// The database's name and version: the upgrade below creates any store a version lacks and
// keeps the others with their records (version 3 added the drafts, version 4 the history's
// two stores).
export const databaseName = 'TolamiSchoolDB';
export const databaseVersion = 4;
const projectStore = 'projects';
const backupStore = 'backups';
const draftStore = 'drafts';
// One record per version of a file, keyed [projectKey, path, savedAt], so that a file's
// versions are one key range in time order: what the history list shows of it in one store,
// its text under the same key in the other, so that listing and trimming never read texts.
export const historyStore = 'history';
export const historyTextStore = 'historyTexts';

// The open connection, or null when opening failed; every store operation then gives its
// empty result.
let projectDatabase = null;

export function openDatabase() {
  return new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open(databaseName, databaseVersion);
    } catch (error) {
      warnDatabaseUnavailable(error);
      resolve();
      return;
    }
    request.onupgradeneeded = () => {
      const database = request.result;
      for (const name of [projectStore, backupStore, draftStore]) {
        if (!database.objectStoreNames.contains(name)) {
          database.createObjectStore(name, { keyPath: 'id' });
        }
      }
      for (const name of [historyStore, historyTextStore]) {
        if (!database.objectStoreNames.contains(name)) {
          database.createObjectStore(name, { keyPath: ['projectKey', 'path', 'savedAt'] });
        }
      }
    };
    request.onsuccess = () => {
      projectDatabase = request.result;
      resolve();
    };
    request.onerror = () => {
      warnDatabaseUnavailable(request.error);
      resolve();
    };
  });
}

// A transaction over the stores (a name or a list), or null when the database is missing or
// refuses one.
export function storeTransaction(storeNames, mode) {
  if (!projectDatabase) return null;
  try {
    return projectDatabase.transaction(storeNames, mode);
  } catch {
    return null;
  }
}

// Whether the database opened: without it nothing typed is kept beyond the page's memory.
export function isDatabaseOpen() {
  return projectDatabase !== null;
}

// Asks once per page, when a project opens, that the browser keep this site's storage (the
// drafts, backups and history) instead of clearing it when the disk runs short. The browser
// decides: Chromium grants it to a site the pupil uses (an installed app) without asking.
let persistenceAsked = false;

export function askToKeepStorage() {
  if (persistenceAsked) return;
  persistenceAsked = true;
  try {
    navigator.storage?.persist?.().catch(() => {});
  } catch {
    // a browser without the Storage API keeps what it keeps
  }
}

function warnDatabaseUnavailable(error) {
  console.warn('IndexedDB를 열지 못했습니다. 최근 항목 기능이 작동하지 않습니다.', error ?? '');
}

// Issues a write: callers need not wait for the transaction, and a read issued afterwards is
// ordered after it by the database itself. A failed write costs only what it would have kept
// (a card, a draft of text still in memory). -> Promise of whether it was kept (never
// rejected): false without a database, on an error and when the storage is full.
function issueWrite(storeName, write) {
  if (!projectDatabase) return Promise.resolve(false);
  return new Promise((resolve) => {
    try {
      const transaction = projectDatabase.transaction(storeName, 'readwrite');
      let failed = false;
      write(transaction.objectStore(storeName));
      transaction.onerror = (event) => {
        failed = true;
        event.preventDefault();
      };
      transaction.oncomplete = () => resolve(!failed);
      transaction.onabort = () => resolve(false);
    } catch {
      resolve(false);
    }
  });
}

// Resolves to what the request made by `ask(store)` reads, or to `fallback` when the database
// is missing or the read fails.
function readFromStore(storeName, ask, fallback) {
  if (!projectDatabase) return Promise.resolve(fallback);
  return new Promise((resolve) => {
    try {
      const request = ask(projectDatabase.transaction(storeName, 'readonly').objectStore(storeName));
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(fallback);
    } catch {
      resolve(fallback);
    }
  });
}

// ---- recent projects ----
//
// One record per folder opened through the directory picker: { id, name, handle, updatedAt },
// and `forgotten` once its card was removed. A removed card's record stays, so that the
// folder, opened again, is the same project with its drafts, backups and history, and so that
// another folder of its name never becomes that project.

// The record of the folder `handle` (found by asking the stored handles), or a new one to
// remember once the folder has opened.
export async function projectRecordFor(handle) {
  return folderRecordFor(await readFromStore(projectStore, (store) => store.getAll(), []), handle);
}

export function rememberProject({ id, name, handle }) {
  return issueWrite(projectStore, (store) => store.put({ id, name, handle, updatedAt: Date.now() }));
}

export async function listRecentProjects() {
  const records = await readFromStore(projectStore, (store) => store.getAll(), []);
  return records.filter((record) => !record.forgotten).sort((a, b) => b.updatedAt - a.updatedAt);
}

// Removes the card: the record is kept as forgotten.
export async function forgetProject(id) {
  await issueWrite(projectStore, (store) => {
    const request = store.get(id);
    request.onsuccess = () => {
      if (request.result) store.put({ ...request.result, forgotten: true });
    };
  });
}

// A backup record's key: one per project and slot.
export function backupId(projectKey, slot) {
  return `${projectKey}:slot:${slot}`;
}

export function putBackup(record) {
  if (!projectDatabase) return Promise.reject(new Error(messages.backupStoreUnavailable));
  return new Promise((resolve, reject) => {
    try {
      const request = projectDatabase
        .transaction(backupStore, 'readwrite')
        .objectStore(backupStore)
        .put(record);
      request.onsuccess = () => resolve();
      request.onerror = () => reject(request.error ?? new Error(messages.backupStoreFailed));
    } catch (error) {
      reject(error);
    }
  });
}

export async function getBackup(projectKey, slot) {
  return (await readFromStore(backupStore, (store) => store.get(backupId(projectKey, slot)), null)) ?? null;
}

// ---- drafts ----

function draftId(projectKey, path) {
  return `${projectKey}:draft:${path}`;
}

// A draft is kept on a best-effort basis: the pupil's text stays in memory whatever happens
// to it, and a draft left behind is dropped when the project opens and it equals the file.
// -> Promise of whether it was kept.
export function putDraft(projectKey, path, text) {
  const record = { id: draftId(projectKey, path), projectKey, path, text, savedAt: Date.now() };
  return issueWrite(draftStore, (store) => store.put(record));
}

export function deleteDraft(projectKey, path) {
  issueWrite(draftStore, (store) => store.delete(draftId(projectKey, path)));
}

// [{ path, text }] of the project's drafts.
export async function listDrafts(projectKey) {
  const prefix = draftId(projectKey, '');
  const drafts = await readFromStore(
    draftStore,
    (store) => store.getAll(IDBKeyRange.bound(prefix, `${prefix}\uffff`)),
    [],
  );
  // The key range also holds drafts of a project whose key only starts with this one's.
  return drafts.filter((draft) => draft.projectKey === projectKey).map(({ path, text }) => ({ path, text }));
}

// ---- a project's data ----

// Deletes every backup, draft and saved version of the project `projectKey` (a project that
// is gone for good). -> Promise of whether it was done.
export function forgetProjectData(projectKey) {
  if (!projectDatabase) return Promise.resolve(false);
  // Each store's keys of this project: the separator after the key keeps a project whose key
  // only starts with this one's out of the range.
  const prefixed = (prefix) => IDBKeyRange.bound(prefix, `${prefix}\uffff`);
  const ranges = [
    [backupStore, prefixed(backupId(projectKey, ''))],
    [draftStore, prefixed(draftId(projectKey, ''))],
    [historyStore, IDBKeyRange.bound([projectKey], [projectKey, []])],
    [historyTextStore, IDBKeyRange.bound([projectKey], [projectKey, []])],
  ];
  return new Promise((resolve) => {
    try {
      const transaction = projectDatabase.transaction(
        ranges.map(([store]) => store),
        'readwrite',
      );
      for (const [store, range] of ranges) transaction.objectStore(store).delete(range);
      transaction.oncomplete = () => resolve(true);
      transaction.onabort = () => resolve(false);
    } catch {
      resolve(false);
    }
  });
}
