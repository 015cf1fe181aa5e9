// Projects kept in the app's own storage (the browser's origin-private file system), where no
// folder on the computer can be chosen: the rules that need no storage to state. A kept
// project's name is free among the kept ones ("퀴즈", "퀴즈 (2)"), its data (drafts, backups,
// history) is keyed by an id that never changes, the card list is newest first, and the
// space line shows only once the space runs low. Pure.

import { messages } from './messages.js';
import { numberedFolderName } from './zip-entries.js';

// The key under which a kept project's drafts, backups and history are kept.
export const keptProjectKey = (id) => `app:${id}`;

// The first of "name", "name (2)", "name (3)"… that no kept project has; names are told
// apart as the pupil reads them (letter case and Unicode forms alike count as taken).
export function freeProjectName(name, takenNames) {
  const fold = (text) => text.normalize('NFC').toLowerCase();
  const taken = new Set([...takenNames].map(fold));
  for (let attempt = 1; ; attempt += 1) {
    const candidate = numberedFolderName(name, attempt);
    if (!taken.has(fold(candidate))) return candidate;
  }
}

// A kept project's record as its folder's project.json holds it, or null when the text is
// no such record (a file cut short, written by something else).
export function parseProjectRecord(text) {
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof record?.name !== 'string' || record.name === '') return null;
  const time = (value) => (Number.isFinite(value) ? value : 0);
  return { name: record.name, createdAt: time(record.createdAt), updatedAt: time(record.updatedAt) };
}

// Newest work first; equal times keep their names' order.
export function sortKeptProjects(projects) {
  return [...projects].sort((a, b) => b.updatedAt - a.updatedAt || a.name.localeCompare(b.name, 'ko'));
}

// The space runs low once a fifth of the browser's quota is left, or less than 50 MB.
const lowShare = 0.2;
const lowBytes = 50 * 1024 * 1024;

// { usage, quota } as navigator.storage.estimate() gives them -> whether to tell the pupil.
export function isStorageLow({ usage, quota } = {}) {
  if (!Number.isFinite(usage) || !Number.isFinite(quota) || quota <= 0) return false;
  const left = quota - usage;
  return left < quota * lowShare || left < lowBytes;
}

// "12 MB", "1.5 GB": a size as a pupil reads it.
export function sizeLabel(bytes) {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const shown = unit === 0 || value >= 10 ? Math.round(value) : Math.round(value * 10) / 10;
  return `${shown} ${units[unit]}`;
}

// The home view's line about the space, or '' while there is enough.
export function storageSpaceNote(estimate) {
  if (!isStorageLow(estimate)) return '';
  return messages.keptSpaceLow(sizeLabel(estimate.usage), sizeLabel(estimate.quota));
}
