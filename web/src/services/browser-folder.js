// The project folder on the browser road: a directory handle of the browser's file system
// access (state.folderHandle). Files are read through their entries, several at a time, and
// written whole (whole-file-writes.js). project-folder.js links it and calls it; the app's
// own storage (app-storage-folder.js) works through the same calls on a folder of its own.
//
// Announces "folder-write" with { ok } after every file write.

import { state } from '../base/state.js';
import { announce } from '../base/events.js';
import { forEachInOrder } from '../base/ordered-work.js';
import { isAllowedFile, isBlockedName, isBlockedPath, isImageFile, isMediaFile, mediaMimeType } from '../base/file-rules.js';
import { folderProjectKey } from '../base/project-identity.js';
import { inFolderOrder } from './project-map.js';
import { writeWholeFile } from './whole-file-writes.js';

export async function hasReadWritePermission(handle) {
  const options = { mode: 'readwrite' };
  if ((await handle.queryPermission(options)) === 'granted') return true;
  return (await handle.requestPermission(options)) === 'granted';
}

const linked = () => Boolean(state.folderHandle);

export const browserFolder = {
  mode: 'folder',

  isLinked: linked,

  // Stored with the backups, drafts and history: it must not change. The folder's record
  // tells it apart from other folders of its name.
  key: () => (linked() ? folderProjectKey(state.folderRecordId || state.folderHandle.name) : ''),

  folderName: () => state.folderHandle?.name ?? '',

  // A browser without the directory picker cannot write to the computer's disk.
  savesToFolder: () => state.directoryPickerAvailable,

  // The map fills as the files are read, so a failure part-way leaves what came before it.
  async load(onProgress) {
    state.projectFiles = new Map();
    await readFolder(state.folderHandle, state.projectFiles, onProgress);
  },

  fileExists,

  async saveText(path, text) {
    if (linked()) await writeFileHandle(await findFileHandle(state.folderHandle, path), text);
  },

  // Creates the file and the folders on its path when missing.
  writeFile: async (path, text) => writeFileHandle(await createFileHandle(state.folderHandle, path), text),

  renameFile,

  // Written through the entry, then read back from it as a load reads it.
  async importFile(path, file) {
    const handle = await createFileHandle(state.folderHandle, path);
    await writeFileHandle(handle, file);
    return readFileHandle(handle);
  },

  // A rename onto a taken name would overwrite that file.
  refusesTakenNames: false,

  async deleteFile(path) {
    const pieces = path.split('/');
    const folder = await parentFolder(state.folderHandle, pieces, false);
    await folder.removeEntry(pieces[pieces.length - 1]);
  },

  // The folders on the way are made too; a name already there (a folder or a file) is left.
  async createFolder(path) {
    const pieces = path.split('/');
    const parent = await parentFolder(state.folderHandle, pieces, true);
    const name = pieces[pieces.length - 1];
    try {
      await parent.getDirectoryHandle(name);
      return false;
    } catch (error) {
      // A file of that name answers with a type mismatch: taken as well.
      if (error?.name === 'TypeMismatchError') return false;
      if (error?.name !== 'NotFoundError') throw error;
    }
    await parent.getDirectoryHandle(name, { create: true });
    return true;
  },

  // In the browser a file that vanished from a folder still there is "not found" too.
  async isFolderGone() {
    if (!linked()) return true;
    try {
      await state.folderHandle.keys().next();
      return false;
    } catch (error) {
      return error?.name === 'NotFoundError';
    }
  },

  // Settling the order reads the top-level entries the map lacks.
  readsSingleFiles: true,

  // Only a text moves with the file: a browser File reads the entry it came from, which is
  // gone, so a Blob is read again from the new entry when the order is settled.
  keptAfterRename: (content) => (typeof content === 'string' ? content : undefined),

  settleOrder,
};

// ---- reading ----

// How many files of a browser folder are read at once.
const concurrentReads = 12;

// Adds the folder's files to `files` (under `prefix`) as a walk that read each file as it met
// it would: in the walk's order, and, when something fails, with what came before the
// failure. The walk first only lists the folders (which gives the count), then the files
// are read several at a time.
async function readFolder(folderHandle, files, onProgress, prefix = '') {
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

// Whether the folder holds a file at that path (a missing folder on the way holds none).
async function fileExists(path) {
  try {
    await findFileHandle(state.folderHandle, path);
    return true;
  } catch (error) {
    if (error?.name === 'NotFoundError') return false;
    // Anything else (a folder of that name, lost permission) is not a free name either.
    throw error;
  }
}

// A browser folder lists its entries in an order of its own, so the top of the folder is
// listed again (names only) and the map's paths are put in that order; a top-level entry the
// map does not know yet (the operation's own file, or one added from outside) is read. A
// folder holding one of the `touched` paths is listed again through, so that the operation's
// file takes its place among the others there and is read when the map lacks it. The new map
// is built at the end in one go, from the contents the map holds by then, so that an edit
// made while the folder was listed is kept.
async function settleOrder(touched = []) {
  const order = [];
  const read = new Map();
  for await (const [name, entry] of state.folderHandle.entries()) {
    if (entry.kind === 'directory') {
      if (isBlockedName(name)) continue;
      const folder = `${name}/`;
      const known = [...state.projectFiles.keys()].some((path) => path.startsWith(folder));
      if (!known) {
        order.push(folder);
        await readFolder(entry, read, () => {}, name);
      } else if (touched.some((path) => path.startsWith(folder))) {
        const found = [];
        await listFolder(entry, name, found);
        for (const { path, entry: file } of found) {
          order.push(path);
          if (!state.projectFiles.has(path)) read.set(path, await readFileHandle(file));
        }
      } else {
        order.push(folder);
      }
    } else if (!isBlockedPath(name) && isAllowedFile(name)) {
      order.push(name);
      if (!state.projectFiles.has(name)) read.set(name, await readFileHandle(entry));
    }
  }
  state.projectFiles = inFolderOrder(order, state.projectFiles, read);
}

// ---- writing ----

// Moves the file to its new path, into another folder too (made when missing).
async function renameFile(oldPath, newPath) {
  const oldHandle = await findFileHandle(state.folderHandle, oldPath);
  const newPieces = newPath.split('/');
  const newName = newPieces[newPieces.length - 1];
  const newFolder = await parentFolder(state.folderHandle, newPieces, true);
  // One step where the browser moves entries (Chromium): no second copy of the bytes, and
  // nothing half done. A browser may move only files of its private file system and refuse
  // a folder on the computer; then, as elsewhere, the new file exists, with the old bytes,
  // before the old entry goes.
  if (typeof oldHandle.move === 'function') {
    try {
      await oldHandle.move(newFolder, newName);
      return;
    } catch (error) {
      console.warn('파일 이동을 쓸 수 없어 복사한 뒤 지웁니다.', error);
    }
  }
  const content = await oldHandle.getFile();
  const newHandle = await newFolder.getFileHandle(newName, { create: true });
  await writeFileHandle(newHandle, content);
  const oldPieces = oldPath.split('/');
  const oldFolder = await parentFolder(state.folderHandle, oldPieces, false);
  await oldFolder.removeEntry(oldPieces[oldPieces.length - 1]);
}

async function writeFileHandle(handle, content) {
  try {
    await writeWholeFile(handle, content);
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
