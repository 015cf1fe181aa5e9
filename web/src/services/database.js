// The browser's own database: the recent-project list of the home view, the three backup
// slots of each project, and the drafts (the text of files with unsaved edits). Nothing
// here ever reaches a server. When the database cannot be opened every read gives its empty
// result and every write is dropped (a backup is refused), so the page works without it.

import { messages } from '../base/messages.js';

// The database's name and version: the upgrade below creates any store a version lacks and
// keeps the others with their records (version 3 added the drafts).
export const databaseName = 'TolamiSchoolDB';
export const databaseVersion = 3;
const projectStore = 'projects';
const backupStore = 'backups';
const draftStore = 'drafts';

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

function warnDatabaseUnavailable(error) {
  console.warn('IndexedDB를 열지 못했습니다. 최근 항목 기능이 작동하지 않습니다.', error ?? '');
}

// Issues the write and returns at once: callers never wait for the transaction, and a list
// read issued afterwards is ordered after it by the database itself.
export function rememberProject(name, handle) {
  if (!projectDatabase) return;
  try {
    const transaction = projectDatabase.transaction(projectStore, 'readwrite');
    transaction.objectStore(projectStore).put({ id: name, name, handle, updatedAt: Date.now() });
    transaction.onerror = (event) => event.preventDefault();
  } catch {
    // A failed remember only costs the pupil a card.
  }
}

export function listRecentProjects() {
  if (!projectDatabase) return Promise.resolve([]);
  return new Promise((resolve) => {
    try {
      const request = projectDatabase
        .transaction(projectStore, 'readonly')
        .objectStore(projectStore)
        .getAll();
      request.onsuccess = () =>
        resolve([...request.result].sort((a, b) => b.updatedAt - a.updatedAt));
      request.onerror = () => resolve([]);
    } catch {
      resolve([]);
    }
  });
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

export function getBackup(projectKey, slot) {
  if (!projectDatabase) return Promise.resolve(null);
  return new Promise((resolve) => {
    try {
      const request = projectDatabase
        .transaction(backupStore, 'readonly')
        .objectStore(backupStore)
        .get(backupId(projectKey, slot));
      request.onsuccess = () => resolve(request.result ?? null);
      request.onerror = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

// ---- drafts ----

function draftId(projectKey, path) {
  return `${projectKey}:draft:${path}`;
}

// Issues the write and returns at once, like rememberProject: a draft is kept on a best-effort
// basis, and the pupil's text stays in memory whatever happens to it.
export function putDraft(projectKey, path, text) {
  if (!projectDatabase) return;
  try {
    const transaction = projectDatabase.transaction(draftStore, 'readwrite');
    const record = { id: draftId(projectKey, path), projectKey, path, text, savedAt: Date.now() };
    transaction.objectStore(draftStore).put(record);
    transaction.onerror = (event) => event.preventDefault();
  } catch {
    // The text is still in memory and marked unsaved.
  }
}

export function deleteDraft(projectKey, path) {
  if (!projectDatabase) return;
  try {
    const transaction = projectDatabase.transaction(draftStore, 'readwrite');
    transaction.objectStore(draftStore).delete(draftId(projectKey, path));
    transaction.onerror = (event) => event.preventDefault();
  } catch {
    // A draft left behind is dropped when the project opens and it equals the file.
  }
}

// [{ path, text }] of the project's drafts.
export function listDrafts(projectKey) {
  if (!projectDatabase) return Promise.resolve([]);
  return new Promise((resolve) => {
    try {
      const prefix = draftId(projectKey, '');
      const request = projectDatabase
        .transaction(draftStore, 'readonly')
        .objectStore(draftStore)
        .getAll(IDBKeyRange.bound(prefix, `${prefix}\uffff`));
      request.onsuccess = () => resolve(request.result.map(({ path, text }) => ({ path, text })));
      request.onerror = () => resolve([]);
    } catch {
      resolve([]);
    }
  });
}
