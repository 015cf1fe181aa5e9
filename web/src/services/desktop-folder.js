// The project folder on the desktop road: a folder the host reaches by its path
// (state.nativeFolderPath). It is read whole, as the host's project bundle, and changed
// through the host's commands. project-folder.js links it and calls it.

import { state } from '../base/state.js';
import { folderNameFromPath } from '../base/file-rules.js';
import * as host from './host.js';
import { readProjectBundle } from './project-bundle.js';
import { heldContent, inPathByteOrder, retyped } from './project-map.js';

const linked = () => state.nativeFolderPath !== '';

export const desktopFolder = {
  mode: 'nativeFolder',

  isLinked: linked,

  // Stored with the backups and drafts: it must not change.
  key: () => (linked() ? `native:${state.nativeFolderPath}` : ''),

  folderName: () => (linked() ? folderNameFromPath(state.nativeFolderPath) : ''),

  // Every save lands on the disk.
  savesToFolder: () => true,

  // The bundle is read whole by the window's web extension, or streamed; onProgress(done,
  // total) follows the files as they are decoded. A failed read leaves the map as it was.
  async load(onProgress) {
    state.projectFiles = await readProjectBundle(await host.fetchProjectBundle(state.nativeFolderPath), onProgress);
  },

  fileExists: (name) => host.projectFileExists(state.nativeFolderPath, name),

  async saveText(path, text) {
    if (linked()) await host.writeProjectFile(state.nativeFolderPath, path, text);
  },

  // The host creates the folders on the path itself.
  writeFile: (path, text) => host.writeProjectFile(state.nativeFolderPath, path, text),

  // The host writes the bytes; the map then holds them as a load would.
  async importFile(path, file) {
    await host.importProjectFile(state.nativeFolderPath, path, file);
    return heldContent(path, file);
  },

  renameFile: (oldName, newName) => host.renameProjectFile(state.nativeFolderPath, oldName, newName),

  // The host refuses a rename onto a name the folder already has.
  refusesTakenNames: true,

  deleteFile: (path) => host.deleteProjectFile(state.nativeFolderPath, path),

  // A folder exists on the disk at once, made by the host (the listing names files only).
  createFolder: (path) => host.createProjectFolder(state.nativeFolderPath, path),

  // The host tells a missing folder apart in its own answer to a failed save, so a "not
  // found" from it is taken as its word.
  isFolderGone: async () => true,

  // The host hands out a file's bytes only in its whole listing: settling the order cannot
  // read a file the map lacks.
  readsSingleFiles: false,

  // A moved file keeps its content here: texts as they are, Blobs (their bytes held in the
  // page) under the new name's type.
  keptAfterRename: (content, newPath) => (typeof content === 'string' ? content : retyped(content, newPath)),

  async settleOrder() {
    state.projectFiles = inPathByteOrder(state.projectFiles);
  },
};
