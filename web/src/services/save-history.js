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
import { historyStore, historyTextStore, storeTransaction } from './database.js';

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
const keyOf = ({ projectKey, path, savedAt }) => [projectKey, path, savedAt];
const idOf = (record) => JSON.stringify(keyOf(record));

function historyTransaction(mode) {
  const transaction = storeTransaction([historyStore, historyTextStore], mode);
  if (!transaction) return null;
  return {
    transaction,
    versions: transaction.objectStore(historyStore),
    texts: transaction.objectStore(historyTextStore),
  };
}

// The time each recording took, from its start to its transaction's end, and the part of it
// spent on the page's thread (comparing with the version before, sizing, handing the records
// over), as User Timing measures: seen in the browser's performance panel, and read by the
// save-history benchmark.
const recordingMeasure = 'save history: recording';
const workMeasure = 'save history: work on the page thread';

// Settles to true once the transaction has completed, false when it failed.
function completion(transaction, measure = null) {
  const start = performance.now();
  return new Promise((resolve) => {
    transaction.oncomplete = () => {
      if (measure) performance.measure(measure, { start });
      resolve(true);
    };
    transaction.onabort = () => resolve(false);
  });
}

function putVersion(stores, record, text) {
  stores.versions.put(record);
  stores.texts.put({ ...record, text });
}

// Drops what the limits no longer allow, in the transaction that wrote the versions `kept`
// (ids). The list of a project's versions holds no texts, so this reads little.
function trimProject(stores, key, kept) {
  const request = stores.versions.getAll(projectRange(key));
  request.onsuccess = () => {
    const versions = request.result
      .sort((a, b) => a.savedAt - b.savedAt)
      .map((record) => ({ id: idOf(record), path: record.path, size: record.size, key: keyOf(record) }));
    const keys = new Map(versions.map((version) => [version.id, version.key]));
    for (const id of versionsToDrop(versions, kept)) {
      stores.versions.delete(keys.get(id));
      stores.texts.delete(keys.get(id));
    }
  };
}

// Records `entries` ([{ text, kind, at }], oldest first) as the file's newest versions, each
// unless it equals the version before it. -> Promise of whether the records were kept.
// Only the texts of text files are kept, and only under a project.
const isRecordable = (key, path, text) => Boolean(key) && typeof text === 'string' && !isBinaryFile(path);

function recordVersions(key, path, entries) {
  if (!entries.every(({ text }) => isRecordable(key, path, text))) return Promise.resolve(false);
  const stores = historyTransaction('readwrite');
  if (!stores) return Promise.resolve(false);
  const done = completion(stores.transaction, recordingMeasure);
  const newestRequest = stores.texts.openCursor(fileRange(key, path), 'prev');
  newestRequest.onsuccess = () => {
    const workStart = performance.now();
    let newest = newestRequest.result?.value ?? null;
    const written = new Set();
    for (const { text, kind, at } of entries) {
      if (newest?.text === text) continue;
      const record = {
        projectKey: key,
        path,
        savedAt: Math.max(at, (newest?.savedAt ?? -Infinity) + 1),
        kind,
        size: utf8Size(text),
        ...lineChanges(newest?.text ?? '', text),
      };
      putVersion(stores, record, text);
      written.add(idOf(record));
      newest = { ...record, text };
    }
    if (written.size > 0) trimProject(stores, key, written);
    performance.measure(workMeasure, { start: workStart });
  };
  return done;
}

// The text now in the file at `path` of project `key` (saved, or written by a restore) is
// recorded; before the file's first version since the project was opened, the text it was
// opened with too.
export function recordSavedText(key, path, text, kind = versionKinds.save) {
  // Refused before the opening text is taken, so that a later save still records it.
  if (!isRecordable(key, path, text)) return Promise.resolve(false);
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
  return recordVersions(key, path, [{ text, kind: versionKinds.unsaved, at: Date.now() }]);
}

// -> the file's versions, newest first, without their texts: [{ projectKey, path, savedAt,
// kind, size, added, removed }]; none without a database.
export function listVersions(key, path) {
  const stores = historyTransaction('readonly');
  if (!stores) return Promise.resolve([]);
  return new Promise((resolve) => {
    const request = stores.versions.getAll(fileRange(key, path));
    request.onsuccess = () => resolve(request.result.reverse());
    request.onerror = () => resolve([]);
  });
}

// -> the text of a version listVersions gave, or null when it is gone (dropped meanwhile).
export function readVersionText(version) {
  const stores = historyTransaction('readonly');
  if (!stores) return Promise.resolve(null);
  return new Promise((resolve) => {
    const request = stores.texts.get(keyOf(version));
    request.onsuccess = () => resolve(request.result?.text ?? null);
    request.onerror = () => resolve(null);
  });
}

// A renamed file takes its history along: its versions move to the new path (joining any the
// new path kept from a file deleted earlier). The opening text moves too.
export function moveHistory(key, oldPath, newPath) {
  if (openedProject.key === key && openedProject.texts.has(oldPath)) {
    openedProject.texts.set(newPath, openedProject.texts.get(oldPath));
    openedProject.texts.delete(oldPath);
  }
  const stores = historyTransaction('readwrite');
  if (!stores) return Promise.resolve(false);
  const done = completion(stores.transaction);
  const request = stores.texts.getAll(fileRange(key, oldPath));
  request.onsuccess = () => {
    const moving = request.result;
    if (moving.length === 0) return;
    stores.versions.getAll(fileRange(key, oldPath)).onsuccess = (event) => {
      const versions = event.target.result;
      // A version is keyed by its time: one moved onto a time the new path's history (left by
      // a deleted file) already has would replace that version, so it takes the next free one.
      stores.versions.getAllKeys(fileRange(key, newPath)).onsuccess = (taken) => {
        const times = new Set(taken.target.result.map((versionKey) => versionKey[2]));
        stores.versions.delete(fileRange(key, oldPath));
        stores.texts.delete(fileRange(key, oldPath));
        let last = null;
        for (const [index, { text }] of moving.entries()) {
          let savedAt = versions[index].savedAt;
          while (times.has(savedAt)) savedAt += 1;
          times.add(savedAt);
          last = { ...versions[index], path: newPath, savedAt };
          putVersion(stores, last, text);
        }
        // The versions the new path had already are the older ones to go first.
        trimProject(stores, key, new Set([idOf(last)]));
      };
    };
  };
  return done;
}
