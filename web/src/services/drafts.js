// Drafts: the text of every file with unsaved edits, kept in the browser's database shortly
// after each change, so that a crash, a killed application or a closed tab loses nothing
// typed. A draft is dropped once its file is saved, deleted, renamed or restored over.
//
// Announces "drafts-kept" with { ok } when that changes: false once drafts cannot be kept
// (no database, or a write refused, as when the storage is full), true again once one is.

import { state } from '../base/state.js';
import { announce } from '../base/events.js';
import { isBinaryFile } from '../base/file-rules.js';
import { deleteDraft, isDatabaseOpen, putDraft } from './database.js';
import { projectKey } from './project-folder.js';

// A draft is written at most this long after the first change since the last write, also
// while the pupil keeps typing.
const DRAFT_DELAY_MS = 300;

// path -> key of the project the change was made in.
const pending = new Map();
let timer = null;

// Notes that the file's text in memory changed; its draft follows shortly.
export function keepDraft(path) {
  const key = projectKey();
  if (!key || isBinaryFile(path)) return;
  pending.set(path, key);
  timer ??= setTimeout(writeDrafts, DRAFT_DELAY_MS);
}

let draftsKept = true;

function noteDraftsKept(ok) {
  if (ok === draftsKept) return;
  draftsKept = ok;
  announce('drafts-kept', { ok });
}

// A project opened: without a database nothing typed in it will be kept; while drafts are
// not kept the line is said again for this project.
export function checkDraftKeeping() {
  if (!isDatabaseOpen()) draftsKept = false;
  if (!draftsKept) announce('drafts-kept', { ok: false });
}

// Writes every pending draft now (before leaving the project or the page).
export function writeDrafts() {
  clearTimeout(timer);
  timer = null;
  const key = projectKey();
  for (const [path, changedIn] of pending) {
    const text = state.projectFiles.get(path);
    if (changedIn === key && state.unsavedFiles.has(path) && typeof text === 'string') {
      putDraft(key, path, text).then(noteDraftsKept);
    }
  }
  pending.clear();
}

// The file's text now matches its folder, or the file is gone: its draft goes.
export function dropDraft(path, key = projectKey()) {
  pending.delete(path);
  if (key) deleteDraft(key, path);
}
