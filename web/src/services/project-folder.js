// The open project's folder on either road, behind one interface: a folder the desktop host
// reaches by path ("nativeFolder" mode) or a browser directory handle ("folder" mode).
// Loading fills the project file map; the writers change the folder only.
//
// Announces "files-loading" before a load and "files-loaded" after it (also after a failed
// one), and on the browser road "folder-write" with { ok } after every file write.

import { state } from '../base/state.js';
import { announce } from '../base/events.js';
import {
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
  try {
    if (isNativeRoad()) {
      state.projectFiles = await readNativeFolder(state.nativeFolderPath);
    } else {
      state.projectFiles = new Map();
      await walkFolder(state.folderHandle, '', state.projectFiles);
    }
  } finally {
    restoreUnsavedTexts(kept);
    announce('files-loaded');
  }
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

// Reads the folder through the host's project bundle, calling onProgress(done, total) as
// files arrive.
async function readNativeFolder(folderPath, onProgress = () => {}) {
  return readProjectBundle(await host.fetchProjectBundle(folderPath), onProgress);
}

// The map is filled while the walk goes on: a failure part-way leaves what was read so far.
async function walkFolder(directoryHandle, prefix, files) {
  for await (const [name, entry] of directoryHandle.entries()) {
    const path = prefix === '' ? name : `${prefix}/${name}`;
    if (entry.kind === 'directory') {
      if (!isBlockedName(name)) await walkFolder(entry, path, files);
    } else if (!isBlockedPath(path) && isAllowedFile(path)) {
      files.set(path, await readFileHandle(entry));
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
  if (isNativeRoad()) {
    const listed = await host.listProjectFiles(state.nativeFolderPath);
    return listed.some((file) => file.path === name);
  }
  try {
    await state.folderHandle.getFileHandle(name);
    return true;
  } catch (error) {
    if (error?.name === 'NotFoundError') return false;
    // Anything else (a folder of that name, lost permission) is not a free name either.
    throw error;
  }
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
  // The new file exists, with the old bytes, before the old entry goes.
  const oldHandle = await findFileHandle(state.folderHandle, oldName);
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
