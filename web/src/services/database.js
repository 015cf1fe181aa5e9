// The browser's own database: the recent-project list of the home view, the three backup
// slots of each project, the drafts (the text of files with unsaved edits) and the save
// history of each file (its records are kept by save-history.js). Nothing
// here ever reaches a server. When the database cannot be opened every read gives its empty
// result and every write is dropped (a backup is refused), so the page works without it.

import { messages } from '../base/messages.js';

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

function warnDatabaseUnavailable(error) {
  console.warn('IndexedDB를 열지 못했습니다. 최근 항목 기능이 작동하지 않습니다.', error ?? '');
}

// Issues a write and returns at once: callers never wait for the transaction, and a read
// issued afterwards is ordered after it by the database itself. A failed write costs only
// what it would have kept (a card, a draft of text still in memory).
function issueWrite(storeName, write) {
  if (!projectDatabase) return;
  try {
    const transaction = projectDatabase.transaction(storeName, 'readwrite');
    write(transaction.objectStore(storeName));
    transaction.onerror = (event) => event.preventDefault();
  } catch {
    // nothing kept; the caller goes on
  }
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

export function rememberProject(name, handle) {
  issueWrite(projectStore, (store) => store.put({ id: name, name, handle, updatedAt: Date.now() }));
}

export async function listRecentProjects() {
  const records = await readFromStore(projectStore, (store) => store.getAll(), []);
  return [...records].sort((a, b) => b.updatedAt - a.updatedAt);
}

export function forgetProject(id) {
  if (!projectDatabase) return Promise.resolve();
  return new Promise((resolve) => {
    try {
      const transaction = projectDatabase.transaction(projectStore, 'readwrite');
      transaction.objectStore(projectStore).delete(id);
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => resolve();
      transaction.onabort = () => resolve();
    } catch {
      resolve();
    }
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
export function putDraft(projectKey, path, text) {
  const record = { id: draftId(projectKey, path), projectKey, path, text, savedAt: Date.now() };
  issueWrite(draftStore, (store) => store.put(record));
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
  return drafts.map(({ path, text }) => ({ path, text }));
}
