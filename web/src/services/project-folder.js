// The open project's folder on either road, behind one interface: a folder the desktop host
// reaches by path ("nativeFolder" mode) or a browser directory handle ("folder" mode).
// Loading fills the project file map; the writers change the folder only.
//
// Announces "files-loading" before a load, "files-progress" with { done, total } while its
// files are read (at most every 100 ms, and for the last file), and "files-loaded" after it
// (also after a failed one) and after the map has taken a file operation; on the browser
// road "folder-write" with { ok } after every file write.

import { state } from '../base/state.js';
import { announce } from '../base/events.js';
import { forEachInOrder } from '../base/ordered-work.js';
import {
  comparePathBytes,
  imageMimeType,
  isAllowedFile,
  isBlockedName,
  isBlockedPath,
  isImageFile,
  isMediaFile,
  mediaMimeType,
} from '../base/file-rules.js';
import * as host from './host.js';
import { readProjectBundle } from './project-bundle.js';

const isNativeRoad = () => state.projectMode === 'nativeFolder';

export function isLinkedProject() {
  if (state.projectMode === 'folder') return Boolean(state.folderHandle);
  if (state.projectMode === 'nativeFolder') return state.nativeFolderPath !== '';
  return false;
}

// The key under which the project's backups and drafts are kept; '' without a folder.
export function projectKey() {
  if (state.projectMode === 'nativeFolder' && state.nativeFolderPath) {
    return `native:${state.nativeFolderPath}`;
  }
  if (state.projectMode === 'folder' && state.folderHandle) {
    return `folder:${state.folderHandle.name}`;
  }
  return '';
}

// The workspace now works on a folder the host reaches by path.
export function linkNativeFolder(path) {
  state.folderHandle = null;
  state.nativeFolderPath = path;
  state.projectMode = 'nativeFolder';
}

// The workspace now works on a browser directory handle.
export function linkBrowserFolder(handle) {
  state.folderHandle = handle;
  state.nativeFolderPath = '';
  state.projectMode = 'folder';
}

export async function hasReadWritePermission(handle) {
  const options = { mode: 'readwrite' };
  if ((await handle.queryPermission(options)) === 'granted') return true;
  return (await handle.requestPermission(options)) === 'granted';
}

// ---- loading ----

// Reads the folder into the project file map. Files with unsaved edits keep their text from
// memory: the folder does not have it yet.
export async function loadProjectFiles() {
  if (isNativeRoad() ? state.nativeFolderPath === '' : !state.folderHandle) return;
  const kept = unsavedTexts();
  announce('files-loading');
  const onProgress = progressAnnouncer();
  try {
    if (isNativeRoad()) {
      state.projectFiles = await readNativeFolder(state.nativeFolderPath, onProgress);
    } else {
      state.projectFiles = new Map();
      await readBrowserFolder(state.folderHandle, state.projectFiles, onProgress);
    }
  } finally {
    restoreUnsavedTexts(kept);
    announce('files-loaded');
  }
}

// onProgress(done, total) for a load: says "files-progress" for the first call, then at most
// every 100 ms, and always for the last file, so that a large folder's count moves without
// redrawing the line for every file.
function progressAnnouncer() {
  let last = -Infinity;
  return (done, total) => {
    const now = performance.now();
    if (done < total && now - last < 100) return;
    last = now;
    announce('files-progress', { done, total });
  };
}

function unsavedTexts() {
  const kept = new Map();
  for (const path of state.unsavedFiles) {
    const text = state.projectFiles.get(path);
    if (typeof text === 'string') kept.set(path, text);
  }
  return kept;
}

function restoreUnsavedTexts(kept) {
  for (const [path, text] of kept) {
    if (state.unsavedFiles.has(path)) state.projectFiles.set(path, text);
  }
}

// Reads the folder through the host's project bundle (read whole by the window's web
// extension, or streamed), calling onProgress(done, total) as files are decoded.
async function readNativeFolder(folderPath, onProgress = () => {}) {
  return readProjectBundle(await host.fetchProjectBundle(folderPath), onProgress);
}

// How many files of a browser folder are read at once.
const concurrentReads = 12;

// Adds the folder's files to `files` (under `prefix`) as a walk that read each file as it met
// it would: in the walk's order, and, when something fails, with what came before the
// failure. The walk first only lists the folders (which gives the count), then the files
// are read several at a time.
async function readBrowserFolder(folderHandle, files, onProgress, prefix = '') {
  const found = [];
  const walkFailure = await listFolder(folderHandle, prefix, found).then(
    () => null,
    (error) => ({ error }),
  );
  onProgress(0, found.length);
  let done = 0;
  await forEachInOrder(
    found,
    concurrentReads,
    ({ entry }) => readFileHandle(entry),
    ({ path }, content) => {
      files.set(path, content);
      done += 1;
      onProgress(done, found.length);
    },
  );
  if (walkFailure) throw walkFailure.error;
}

// Appends { path, entry } for every project file below the folder, depth first in the order
// the browser lists each folder; a failure part-way leaves what was found so far.
async function listFolder(directoryHandle, prefix, found) {
  for await (const [name, entry] of directoryHandle.entries()) {
    const path = prefix === '' ? name : `${prefix}/${name}`;
    if (entry.kind === 'directory') {
      if (!isBlockedName(name)) await listFolder(entry, path, found);
    } else if (!isBlockedPath(path) && isAllowedFile(path)) {
      found.push({ path, entry });
    }
  }
}

async function readFileHandle(fileHandle) {
  const file = await fileHandle.getFile();
  if (isImageFile(fileHandle.name)) return file;
  if (isMediaFile(fileHandle.name)) {
    const type = mediaMimeType(fileHandle.name);
    return file.type === type ? file : new File([file], file.name, { type });
  }
  return file.text();
}

// ---- asking the folder ----

// Whether the folder holds a file of that name at its top, which the map may not know
// (added from outside since the last load).
export async function fileExistsInFolder(name) {
  if (isNativeRoad()) return host.projectFileExists(state.nativeFolderPath, name);
  try {
    await state.folderHandle.getFileHandle(name);
    return true;
  } catch (error) {
    if (error?.name === 'NotFoundError') return false;
    // Anything else (a folder of that name, lost permission) is not a free name either.
    throw error;
  }
}

// ---- the map after a file operation ----
//
// A file operation changes the map at the paths it touched only, and leaves it as a fresh
// load would: the same paths, in the same order, with the same contents. A file is read only
// when its content is not at hand; on the desktop road, where the host hands out bytes only
// in its listing, that means a whole listing, for two rare cases: a rename that changes how
// a file is held, and a file found in the folder from outside. Each ends by redrawing the
// file list ("files-loaded").

// A file the page has just written with `text`.
export async function noteCreatedFile(path, text) {
  state.projectFiles.set(path, text);
  await settleMapOrder();
  announce('files-loaded');
}

// A file that moved from oldPath to newPath, content and all.
export async function noteRenamedFile(oldPath, newPath) {
  const content = state.projectFiles.get(oldPath);
  state.projectFiles.delete(oldPath);
  const sameKind = contentKind(oldPath) === contentKind(newPath);
  if (isNativeRoad()) {
    // A text becoming an image (or the other way) needs the file's bytes again, which only
    // the host's listing brings.
    if (!sameKind || content === undefined) {
      await loadProjectFiles();
      return;
    }
    state.projectFiles.set(newPath, typeof content === 'string' ? content : retyped(content, newPath));
  } else if (sameKind && typeof content === 'string') {
    state.projectFiles.set(newPath, content);
  }
  // On the browser road anything else is read from the new entry when the order is settled
  // (it is new to the map): a browser File reads the entry it came from, which is gone.
  await settleMapOrder();
  announce('files-loaded');
}

// How a load holds a path's content: an image Blob, a sound or video Blob, or a text.
function contentKind(path) {
  if (isImageFile(path)) return 'image';
  return isMediaFile(path) ? 'media' : 'text';
}

// The same bytes under the type a load gives the path.
function retyped(blob, path) {
  const type = isImageFile(path) ? imageMimeType(path) : mediaMimeType(path);
  return blob.type === type ? blob : new Blob([blob], { type });
}

// A file that is gone from the folder. The others keep their order.
export function noteDeletedFile(path) {
  state.projectFiles.delete(path);
  announce('files-loaded');
}

// A top-level file that turned out to be in the folder without being in the map.
export async function noteFileFromOutside(path) {
  // The listing also spells the name as the folder has it, where the folder matched it
  // regardless of letter case.
  if (isNativeRoad()) {
    await loadProjectFiles();
    return;
  }
  if (!state.projectFiles.has(path)) await settleMapOrder();
  announce('files-loaded');
}

// Puts the map's paths into the order of a fresh load. The host's listing is sorted by path
// bytes. A browser folder lists its entries in an order of its own, so the top of the folder
// is listed again (names only) and the map's paths are put in that order; a top-level entry
// the map does not know yet (the operation's own file, or one added from outside) is read.
// The new map is built at the end in one go, from the contents the map holds by then, so
// that an edit made while the folder was listed is kept.
async function settleMapOrder() {
  if (isNativeRoad()) {
    state.projectFiles = new Map(
      [...state.projectFiles].sort(([a], [b]) => comparePathBytes(a, b)),
    );
    return;
  }
  const order = [];
  const read = new Map();
  for await (const [name, entry] of state.folderHandle.entries()) {
    if (entry.kind === 'directory') {
      if (isBlockedName(name)) continue;
      const folder = `${name}/`;
      order.push(folder);
      const known = [...state.projectFiles.keys()].some((path) => path.startsWith(folder));
      if (!known) await readBrowserFolder(entry, read, () => {}, name);
    } else if (!isBlockedPath(name) && isAllowedFile(name)) {
      order.push(name);
      if (!state.projectFiles.has(name)) read.set(name, await readFileHandle(entry));
    }
  }
  state.projectFiles = inFolderOrder(order, state.projectFiles, read);
}

// The map's entries (or, for a path it lacks, what was read) in the order of the folder's
// top-level names, where a name ending in "/" stands for everything below that folder, in
// the order the map (or the read) holds it. Unsaved texts whose files are gone stay at the
// end, as a load keeps them.
function inFolderOrder(order, files, read) {
  const below = (source, folder) => [...source].filter(([path]) => path.startsWith(folder));
  const ordered = new Map();
  for (const name of order) {
    if (name.endsWith('/')) {
      const known = below(files, name);
      for (const [path, content] of known.length > 0 ? known : below(read, name)) {
        ordered.set(path, content);
      }
    } else if (files.has(name)) {
      ordered.set(name, files.get(name));
    } else if (read.has(name)) {
      ordered.set(name, read.get(name));
    }
  }
  for (const path of state.unsavedFiles) {
    const text = files.get(path);
    if (typeof text === 'string' && !ordered.has(path)) ordered.set(path, text);
  }
  return ordered;
}

// ---- writing ----

// Writes the text of a file the folder already has (saving). Without a linked folder
// nothing is written.
export async function saveTextFile(path, text) {
  if (isNativeRoad() && state.nativeFolderPath) {
    await host.writeProjectFile(state.nativeFolderPath, path, text);
  } else if (state.projectMode === 'folder' && state.folderHandle) {
    await writeFileHandle(await findFileHandle(state.folderHandle, path), text);
  }
}

// After a save that was "not found": whether the project folder itself is gone. In the
// browser a file that vanished from a folder still there is "not found" too; the desktop
// host tells a missing folder apart in its own answer, so its word is taken.
export async function isProjectFolderGone() {
  if (isNativeRoad() || !state.folderHandle) return true;
  try {
    await state.folderHandle.keys().next();
    return false;
  } catch (error) {
    return error?.name === 'NotFoundError';
  }
}

// Writes the file, creating it and the folders on its path when missing.
export async function writeFileAtPath(path, text) {
  if (isNativeRoad()) {
    await host.writeProjectFile(state.nativeFolderPath, path, text);
    return;
  }
  await writeFileHandle(await createFileHandle(state.folderHandle, path), text);
}

export async function renameFileInFolder(oldName, newName) {
  if (isNativeRoad()) {
    await host.renameProjectFile(state.nativeFolderPath, oldName, newName);
    return;
  }
  const oldHandle = await findFileHandle(state.folderHandle, oldName);
  // One step where the browser moves entries (Chromium): no second copy of the bytes, and
  // nothing half done. A browser may move only files of its private file system and refuse
  // a folder on the computer; then, as elsewhere, the new file exists, with the old bytes,
  // before the old entry goes.
  if (typeof oldHandle.move === 'function') {
    try {
      await oldHandle.move(newName);
      return;
    } catch (error) {
      console.warn('파일 이동을 쓸 수 없어 복사한 뒤 지웁니다.', error);
    }
  }
  const content = await oldHandle.getFile();
  const newHandle = await state.folderHandle.getFileHandle(newName, { create: true });
  await writeFileHandle(newHandle, content);
  await state.folderHandle.removeEntry(oldName);
}

export async function deleteFileInFolder(path) {
  if (isNativeRoad()) {
    await host.deleteProjectFile(state.nativeFolderPath, path);
    return;
  }
  const pieces = path.split('/');
  const folder = await parentFolder(state.folderHandle, pieces, false);
  await folder.removeEntry(pieces[pieces.length - 1]);
}

async function writeFileHandle(handle, content) {
  try {
    const writable = await handle.createWritable();
    await writable.write(content);
    await writable.close();
    announce('folder-write', { ok: true });
  } catch (error) {
    console.error('파일 쓰기 오류:', error);
    announce('folder-write', { ok: false });
    throw error;
  }
}

// Walks to the folder that holds the path's last piece; "" and "." pieces stay in place.
async function parentFolder(folderHandle, pieces, create) {
  let folder = folderHandle;
  for (const piece of pieces.slice(0, -1)) {
    if (piece === '' || piece === '.') continue;
    folder = await folder.getDirectoryHandle(piece, { create });
  }
  return folder;
}

async function findFileHandle(folderHandle, path) {
  const pieces = path.split('/');
  const folder = await parentFolder(folderHandle, pieces, false);
  return folder.getFileHandle(pieces[pieces.length - 1]);
}

async function createFileHandle(folderHandle, path) {
  const pieces = path.split('/');
  const folder = await parentFolder(folderHandle, pieces, true);
  return folder.getFileHandle(pieces[pieces.length - 1], { create: true });
}
