// What of a ZIP file becomes a project: its entry names decoded, the one top folder taken
// off, every path through the project's rules, and the limits that keep a ZIP bomb out.
// Pure: the entries come in as { name, dir, size, compressedSize } (the sizes the archive
// declares), so the rules run under node as well as in the page.

import { importLimitBytes, isAllowedFile, isBlockedName } from './file-rules.js';
import { messages } from './messages.js';

// The limits of one ZIP: how many entries, how many bytes unpacked in all, and how much an
// entry may grow when unpacked (a pupil's project never holds a megabyte that packs a
// hundredfold; a bomb does).
export const zipLimits = {
  entries: 2000,
  totalBytes: 200 * 1024 * 1024,
  fileBytes: importLimitBytes,
  ratio: 100,
  // Entries smaller than this are not judged by their ratio: a short text of repeated
  // lines packs well and is harmless.
  ratioFromBytes: 1024 * 1024,
};

const utf8 = new TextDecoder('utf-8', { fatal: true });
// The WHATWG "euc-kr" decoder is Windows code page 949, which Korean Windows writes names in.
const cp949 = new TextDecoder('euc-kr');

// An entry's name from its bytes, for a ZIP whose entry has no UTF-8 flag: names that are
// valid UTF-8 are read so (many tools write UTF-8 without the flag), the rest as CP949.
export function decodeZipName(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  try {
    return utf8.decode(view);
  } catch {
    return cp949.decode(view);
  }
}

// Files that archiving tools add on their own and nobody put in the project: skipped
// without a word.
function isToolLitter(path) {
  const pieces = path.split('/');
  const last = pieces[pieces.length - 1].toLowerCase();
  return pieces[0] === '__MACOSX' || last === '.ds_store' || last === 'thumbs.db' || last === 'desktop.ini';
}

// The entry's path with "\" as "/" (some Windows tools write it so).
function slashed(name) {
  return name.replaceAll('\\', '/');
}

// The single folder every entry lies in, or '' when there is none (a file at the top, or
// two top folders).
function topFolderOf(paths) {
  let top = null;
  for (const path of paths) {
    const cut = path.indexOf('/');
    if (cut <= 0) return '';
    const first = path.slice(0, cut);
    if (top === null) top = first;
    else if (top !== first) return '';
  }
  return top ?? '';
}

// Why the path may not become a project file, or '' when it may.
export function zipPathRefusal(path) {
  if (path.includes('\0')) return messages.zipEntryBadName;
  if (path.startsWith('/') || /^[A-Za-z]:/.test(path)) return messages.zipEntryOutside;
  const pieces = path.split('/');
  if (pieces.some((piece) => piece === '..')) return messages.zipEntryOutside;
  if (pieces.some((piece) => piece === '' || piece !== piece.trim())) return messages.zipEntryBadName;
  if (pieces.some(isBlockedName)) return messages.zipEntryBlocked;
  // A name without an extension is no web file, though the page's rule reads "js" as one.
  if (!pieces[pieces.length - 1].includes('.') || !isAllowedFile(path)) return messages.zipEntryWrongType;
  return '';
}

// The whole archive's refusal, from what it declares: too many entries, too much when
// unpacked, or growing as only a bomb grows; '' when it may be unpacked.
export function zipLimitRefusal(entries, limits = zipLimits) {
  const files = entries.filter((entry) => !entry.dir);
  if (files.length > limits.entries) return messages.zipTooManyEntries(limits.entries);
  let total = 0;
  for (const entry of files) {
    total += entry.size;
    if (entry.size >= limits.ratioFromBytes && entry.size > limits.ratio * Math.max(1, entry.compressedSize)) {
      return messages.zipLooksLikeBomb;
    }
  }
  if (total > limits.totalBytes) return messages.zipTooLarge(Math.round(limits.totalBytes / (1024 * 1024)));
  return '';
}

// The plan for a ZIP's entries: { refusal } when the archive as a whole is refused, else
// { topFolder, files: [{ path, entry }], refused: [{ name, reason }] }. Folders and tools'
// litter are left out; a name taken twice (letter case aside, as many disks see names) keeps
// its first entry; a file whose path a folder needs, or the other way, keeps the first.
export function planZipEntries(entries, limits = zipLimits) {
  const refusal = zipLimitRefusal(entries, limits);
  if (refusal) return { refusal };
  const candidates = entries
    .filter((entry) => !entry.dir)
    .map((entry) => ({ entry, path: slashed(entry.name) }))
    .filter(({ path }) => !path.endsWith('/') && !isToolLitter(path));
  const topFolder = topFolderOf(candidates.map(({ path }) => path));
  const files = [];
  const refused = [];
  const takenFiles = new Set();
  const takenFolders = new Set();
  for (const { entry, path: whole } of candidates) {
    const path = topFolder ? whole.slice(topFolder.length + 1) : whole;
    const key = path.toLowerCase();
    const folders = key.split('/').slice(0, -1).map((_, index, pieces) => pieces.slice(0, index + 1).join('/'));
    const reason =
      zipPathRefusal(path) ||
      (entry.size > limits.fileBytes ? messages.fileTooLarge : '') ||
      (takenFiles.has(key) || takenFolders.has(key) || folders.some((folder) => takenFiles.has(folder))
        ? messages.zipEntryTwice
        : '');
    if (reason) {
      refused.push({ name: entry.name, reason });
      continue;
    }
    takenFiles.add(key);
    for (const folder of folders) takenFolders.add(folder);
    files.push({ path, entry });
  }
  return { topFolder, files, refused };
}

// The name a new project folder gets: `wanted` when it is a name a folder may have, else
// `fallback`.
export function projectFolderName(wanted, fallback) {
  const name = String(wanted ?? '').trim();
  const usable = name !== '' && !isBlockedName(name) && !/[/\\\0]/.test(name) && name.length <= 100;
  return usable ? name : fallback;
}

// The folder name of a ZIP's project: its top folder's, else the ZIP file's own name without
// ".zip".
export function zipProjectName(topFolder, fileName) {
  const fromFile = String(fileName ?? '').replace(/\.zip$/i, '');
  return projectFolderName(topFolder, projectFolderName(fromFile, messages.newProjectFallbackName));
}

// The n-th name tried for a new folder: the name itself first, then "name (2)", "name (3)"…
// (the host's twin is numbered_folder_name).
export function numberedFolderName(name, attempt) {
  return attempt <= 1 ? name : `${name} (${attempt})`;
}

// One alert for every entry left out: its name (as the archive spells it) and why.
export function refusedEntriesText(refused, keptCount) {
  return messages.zipEntriesRefused(
    refused.map(({ name, reason }) => messages.zipEntryLine(name, reason)),
    keptCount,
  );
}

