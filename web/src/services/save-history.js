// The save history of each text file: every text the pupil saved (or a restored backup
// wrote), kept in the browser's database per project and path, so that any of them can be
// compared and taken back. The text a file had when the project was opened is kept too,
// before the file's first save. Nothing typed is recorded until it is saved, except the
// unsaved text that taking a version back replaces.
//
// Recording never holds up what the pupil does: a version is written in the background, and
// a failed write loses only that version (the file itself is on disk).

import { isBinaryFile } from '../base/file-rules.js';
import { lineChanges, utf8Size, versionsToDrop } from '../base/history-rules.js';
import { historyByProject, historyStore, storeTransaction } from './database.js';

// What each version is: what the history list says about where it came from.
export const versionKinds = {
  save: 'save',
  opened: 'opened',
  backup: 'backup',
  unsaved: 'unsaved',
};

// The open project's texts as its folder gave them when it was opened, until each file's
// first recorded version: path -> text.
let openedProject = { key: '', at: 0, texts: new Map() };

// The project `key` was just opened with `files` (path -> text or Blob) as read from its
// folder.
export function rememberOpenedTexts(key, files) {
  const texts = new Map();
  for (const [path, content] of files) {
    if (typeof content === 'string' && !isBinaryFile(path)) texts.set(path, content);
  }
  openedProject = { key, at: Date.now(), texts };
}

const fileRange = (key, path) => IDBKeyRange.bound([key, path, -Infinity], [key, path, Infinity]);
const projectRange = (key) => IDBKeyRange.bound([key], [key, []]);
const idOf = (primaryKey) => JSON.stringify(primaryKey);

// Settles to true once the transaction has completed, false when it failed or there is no
// database.
function completion(transaction) {
  return new Promise((resolve) => {
    transaction.oncomplete = () => resolve(true);
    transaction.onabort = () => resolve(false);
  });
}

// Drops what the limits no longer allow, in the transaction that wrote `kept`.
function trimProject(store, key, kept) {
  const versions = [];
  const primaryKeys = new Map();
  const walk = store.index(historyByProject).openKeyCursor(projectRange(key));
  walk.onsuccess = () => {
    const cursor = walk.result;
    if (cursor) {
      const id = idOf(cursor.primaryKey);
      primaryKeys.set(id, cursor.primaryKey);
      versions.push({ id, path: cursor.primaryKey[1], size: cursor.key[2] });
      cursor.continue();
      return;
    }
    for (const id of versionsToDrop(versions, kept)) store.delete(primaryKeys.get(id));
  };
}

// Records `entries` ([{ text, kind, at }], oldest first) as the file's newest versions, each
// unless it equals the version before it. -> Promise of whether the records were kept.
function recordVersions(key, path, entries) {
  const transaction = storeTransaction(historyStore, 'readwrite');
  if (!transaction) return Promise.resolve(false);
  const done = completion(transaction);
  const store = transaction.objectStore(historyStore);
  const newestRequest = store.openCursor(fileRange(key, path), 'prev');
  newestRequest.onsuccess = () => {
    let newest = newestRequest.result?.value ?? null;
    const written = new Set();
    for (const { text, kind, at } of entries) {
      if (newest?.text === text) continue;
      const savedAt = Math.max(at, (newest?.savedAt ?? -Infinity) + 1);
      const record = {
        projectKey: key,
        path,
        savedAt,
        kind,
        text,
        size: utf8Size(text),
        ...lineChanges(newest?.text ?? '', text),
      };
      store.put(record);
      written.add(idOf([key, path, savedAt]));
      newest = record;
    }
    if (written.size > 0) trimProject(store, key, written);
  };
  return done;
}

// The text now in the file at `path` of project `key` (saved, or written by a restore) is
// recorded; before the file's first version since the project was opened, the text it was
// opened with too.
export function recordSavedText(key, path, text, kind = versionKinds.save) {
  if (!key || typeof text !== 'string' || isBinaryFile(path)) return Promise.resolve(false);
  const entries = [];
  if (openedProject.key === key && openedProject.texts.has(path)) {
    entries.push({ text: openedProject.texts.get(path), kind: versionKinds.opened, at: openedProject.at });
    openedProject.texts.delete(path);
  }
  entries.push({ text, kind, at: Date.now() });
  return recordVersions(key, path, entries);
}

// Unsaved text about to be replaced in the editor is kept as a version of its own.
export function recordUnsavedText(key, path, text) {
  if (!key || typeof text !== 'string' || isBinaryFile(path)) return Promise.resolve(false);
  return recordVersions(key, path, [{ text, kind: versionKinds.unsaved, at: Date.now() }]);
}

// -> the file's versions, newest first: [{ savedAt, kind, text, added, removed }]; none
// without a database.
export function listVersions(key, path) {
  const transaction = storeTransaction(historyStore, 'readonly');
  if (!transaction) return Promise.resolve([]);
  return new Promise((resolve) => {
    const request = transaction.objectStore(historyStore).getAll(fileRange(key, path));
    request.onsuccess = () => resolve(request.result.reverse());
    request.onerror = () => resolve([]);
  });
}

// A renamed file takes its history along: its versions move to the new path (joining any the
// new path kept from a file deleted earlier). The opening text moves too.
export function moveHistory(key, oldPath, newPath) {
  if (openedProject.key === key && openedProject.texts.has(oldPath)) {
    openedProject.texts.set(newPath, openedProject.texts.get(oldPath));
    openedProject.texts.delete(oldPath);
  }
  const transaction = storeTransaction(historyStore, 'readwrite');
  if (!transaction) return Promise.resolve(false);
  const done = completion(transaction);
  const store = transaction.objectStore(historyStore);
  const request = store.getAll(fileRange(key, oldPath));
  request.onsuccess = () => {
    if (request.result.length === 0) return;
    store.delete(fileRange(key, oldPath));
    const moved = new Set();
    for (const record of request.result) {
      store.put({ ...record, path: newPath });
      moved.add(idOf([key, newPath, record.savedAt]));
    }
    // The versions the new path had already are the older ones to go first.
    trimProject(store, key, new Set([...moved].slice(-1)));
  };
  return done;
}
