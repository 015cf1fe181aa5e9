// The open project's folder behind one interface, whichever road it came by: a folder the
// host reaches by path on the desktop road ("nativeFolder" mode, desktop-folder.js), a
// browser directory handle on the browser road ("folder" mode, browser-folder.js), or, in a
// browser without the folder chooser, a folder's uploaded files kept in memory
// ("uploadedFolder" mode, uploaded-folder.js), or there a project kept in the app's own
// storage ("appStorage" mode, app-storage-folder.js). The road
// is chosen once, when a folder is linked; every call below goes to it. Loading fills the
// project file map; the writers change the folder only.
//
// Announces "files-loading" before a load, "files-progress" with { done, total } while its
// files are read (at most every 100 ms, and for the last file), and "files-loaded" after it
// (also after a failed one) and after the map has taken a file operation. The browser road
// also announces "folder-write" after every file write.

import { state } from '../base/state.js';
import { announce } from '../base/events.js';
import { folderHolds } from '../base/file-rules.js';
import { browserFolder } from './browser-folder.js';
import { desktopFolder } from './desktop-folder.js';
import { uploadedFolder } from './uploaded-folder.js';
import { appStorageFolder } from './app-storage-folder.js';
import { contentKind, putBackUnsavedTexts, unsavedTexts } from './project-map.js';

export { hasReadWritePermission } from './browser-folder.js';
export { uploadedFolderFrom } from './uploaded-folder.js';

const refuseWithoutFolder = async () => {
  throw new Error('no project folder is linked');
};

// Before any folder is linked ("singleFile" mode): nothing to read, nothing saved to disk.
const noFolder = {
  isLinked: () => false,
  key: () => '',
  folderName: () => '',
  savesToFolder: () => false,
  load: async () => {},
  fileExists: refuseWithoutFolder,
  saveText: async () => {},
  writeFile: refuseWithoutFolder,
  renameFile: refuseWithoutFolder,
  importFile: refuseWithoutFolder,
  refusesTakenNames: false,
  deleteFile: refuseWithoutFolder,
  createFolder: refuseWithoutFolder,
  isFolderGone: async () => true,
  readsSingleFiles: false,
  keptAfterRename: () => undefined,
  settleOrder: async () => {},
};

let road = noFolder;

function link(adapter, { handle = null, recordId = '', path = '', uploaded = null, kept = null }) {
  state.folderHandle = handle;
  state.folderRecordId = recordId;
  state.nativeFolderPath = path;
  state.uploadedFolder = uploaded;
  state.keptProject = kept;
  state.projectMode = adapter.mode;
  state.newFolders = new Set();
  road = adapter;
}

// The workspace now works on a folder the host reaches by path.
export function linkDesktopFolder(path) {
  link(desktopFolder, { path });
}

// The workspace now works on a browser directory handle, the folder of the recent-project
// record `recordId` (database.js projectRecordFor).
export function linkBrowserFolder(handle, recordId) {
  link(browserFolder, { handle, recordId });
}

// The workspace now works on a folder's uploaded files, in memory (uploadedFolderFrom).
export function linkUploadedFolder(uploaded) {
  link(uploadedFolder, { uploaded });
}

// The workspace now works on a project kept in the app's storage ({ id, name, files }, as
// app-storage.js gives it).
export function linkAppStorageFolder({ id, name, files }) {
  link(appStorageFolder, { handle: files, kept: { id, name } });
}

// Going home lets go of the folder; the road stays chosen until the next link.
export function unlinkFolder() {
  state.folderHandle = null;
  state.folderRecordId = '';
  state.nativeFolderPath = '';
  state.uploadedFolder = null;
  state.keptProject = null;
}

export function isLinkedProject() {
  return road.isLinked();
}

// The key under which the project's backups and drafts are kept; '' without a folder.
export function projectKey() {
  return road.key();
}

// The linked folder's own name; '' without a folder.
export function linkedFolderName() {
  return road.folderName();
}

// Whether a save reaches the folder on the disk (else the badge tells the pupil to download).
export function savesToFolder() {
  return road.savesToFolder();
}

// Whether the open project is kept in the app's own storage (its saves go there).
export function keptInApp() {
  return Boolean(road.keptInApp);
}

// The map has changed: a folder the pupil made is shown by its files from now on (and, once
// they are gone, no more, as a fresh load would show it), then the list is drawn again.
function announceLoaded() {
  const paths = [...state.projectFiles.keys()];
  for (const folder of state.newFolders) {
    if (folderHolds(folder, paths)) state.newFolders.delete(folder);
  }
  announce('files-loaded');
}

// ---- loading ----

// Reads the folder into the project file map. Files with unsaved edits keep their text from
// memory: the folder does not have it yet.
export async function loadProjectFiles() {
  if (!road.isLinked()) return;
  const kept = unsavedTexts();
  announce('files-loading');
  try {
    await road.load(progressAnnouncer());
  } finally {
    putBackUnsavedTexts(kept);
    announceLoaded();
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

// ---- asking the folder ----

// Whether the folder holds a file at that path, which the map may not know (added from
// outside since the last load).
export function fileExistsInFolder(path) {
  return road.fileExists(path);
}

// Whether renaming onto a name the folder already has fails by itself; where it does not,
// the old file would be overwritten, so the caller asks the folder first.
export function renameRefusesTakenName() {
  return road.refusesTakenNames;
}

// After a save that was "not found": whether the project folder itself is gone.
export function isProjectFolderGone() {
  return road.isFolderGone();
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
  await road.settleOrder([path]);
  announceLoaded();
}

// A file the pupil brought in (a File or Blob), written to `path` and then held in the map
// as a load would hold it. Its order is settled as for a created file.
export async function importFileAt(path, file) {
  state.projectFiles.set(path, await road.importFile(path, file));
  await road.settleOrder([path]);
  announceLoaded();
}

// A file that moved from oldPath to newPath, content and all.
export async function noteRenamedFile(oldPath, newPath) {
  const content = state.projectFiles.get(oldPath);
  state.projectFiles.delete(oldPath);
  // A text becoming an image (or the other way) needs the file's bytes again.
  const sameKind = contentKind(oldPath) === contentKind(newPath);
  const kept = sameKind && content !== undefined ? road.keptAfterRename(content, newPath) : undefined;
  if (kept !== undefined) {
    state.projectFiles.set(newPath, kept);
  } else if (!road.readsSingleFiles) {
    await loadProjectFiles();
    return;
  }
  // Otherwise the new path is new to the map, and settling the order reads it.
  await road.settleOrder([newPath]);
  announceLoaded();
}

// A file that is gone from the folder. The others keep their order.
export function noteDeletedFile(path) {
  state.projectFiles.delete(path);
  announceLoaded();
}

// A file that turned out to be in the folder without being in the map.
export async function noteFileFromOutside(path) {
  // The listing also spells the name as the folder has it, where the folder matched it
  // regardless of letter case.
  if (!road.readsSingleFiles) {
    await loadProjectFiles();
    return;
  }
  if (!state.projectFiles.has(path)) await road.settleOrder([path]);
  announceLoaded();
}

// ---- writing ----

// Writes the text of a file the folder already has (saving). Without a linked folder
// nothing is written.
export async function saveTextFile(path, text) {
  await road.saveText(path, text);
}

// Writes the file, creating it and the folders on its path when missing.
export async function writeFileAtPath(path, text) {
  await road.writeFile(path, text);
}

// Writes a new project's file (a Blob, its bytes as they are) into the linked folder,
// creating the folders on its path; the map is filled by the load that follows.
export async function writeNewProjectFile(path, blob) {
  await road.importFile(path, blob);
}

export async function renameFileInFolder(oldName, newName) {
  await road.renameFile(oldName, newName);
}

export async function deleteFileInFolder(path) {
  await road.deleteFile(path);
}

// Makes a new, empty folder at `path` for the pupil's files: true once made, false when the
// name is taken (nothing is changed then).
export function createFolderInFolder(path) {
  return road.createFolder(path);
}

// A folder the pupil has just made: the file list shows it as where new files can go until a
// file is in it (a listing names files only, so it is kept here meanwhile).
export function noteCreatedFolder(path) {
  state.newFolders.add(path);
  announceLoaded();
}
