// The project folder in a browser without the folder chooser: the files of a folder the
// pupil uploaded (an <input type="file" webkitdirectory>), kept in memory. Nothing reaches
// the disk: a save keeps the edits as unsaved edits, and so in drafts, until they leave as
// the ZIP download. Creating, renaming and deleting change the copy in memory.
// project-folder.js links it and calls it.

import { state } from '../base/state.js';
import { folderHolds, isAllowedFile, isBlockedPath } from '../base/file-rules.js';
import { folderProjectKey } from '../base/project-identity.js';
import { heldContent } from './project-map.js';

const linked = () => state.uploadedFolder !== null;

// The project's files as the folder had them (webkitRelativePath "name/sub/file"), with the
// folder's own name: { name, files: [{ path, file }] }, or null when nothing in it is a
// project file's.
export function uploadedFolderFrom(fileList) {
  const files = [];
  let name = '';
  for (const file of fileList) {
    const [top, ...rest] = (file.webkitRelativePath || file.name).split('/');
    name ||= top;
    const path = rest.join('/');
    if (path !== '' && !isBlockedPath(path) && isAllowedFile(path)) files.push({ path, file });
  }
  return name === '' ? null : { name, files };
}

export const uploadedFolder = {
  mode: 'uploadedFolder',

  isLinked: linked,

  // Without a handle nothing tells two uploads of one name apart: the key is the name, as
  // the first folder of that name opened with the chooser has it, so that edits kept here
  // are offered again when the folder is opened where saving works.
  key: () => (linked() ? folderProjectKey(state.uploadedFolder.name) : ''),

  folderName: () => state.uploadedFolder?.name ?? '',

  savesToFolder: () => false,

  // The uploaded files are read once; after that the copy in memory is the folder.
  async load(onProgress) {
    const folder = state.uploadedFolder;
    if (!folder.contents) {
      const contents = new Map();
      onProgress(0, folder.files.length);
      for (const entry of folder.files) {
        contents.set(entry.path, await heldContent(entry.path, entry.file));
        onProgress(contents.size, folder.files.length);
      }
      folder.contents = contents;
    }
    state.projectFiles = new Map(folder.contents);
  },

  fileExists: async (name) => state.uploadedFolder.contents.has(name),

  // Never called for a save (see savesToFolder); nothing is written anywhere.
  saveText: async () => {},

  writeFile: async (path, text) => {
    state.uploadedFolder.contents.set(path, text);
  },

  // A file brought in joins the copy in memory, held as a loaded file of its kind is.
  async importFile(path, file) {
    const held = await heldContent(path, file);
    state.uploadedFolder.contents.set(path, held);
    return held;
  },

  async renameFile(oldName, newName) {
    const { contents } = state.uploadedFolder;
    contents.set(newName, contents.get(oldName));
    contents.delete(oldName);
  },

  refusesTakenNames: false,

  deleteFile: async (path) => {
    state.uploadedFolder.contents.delete(path);
  },

  // The copy in memory holds files only: a folder is there once a file is, so a new one is
  // made by its name not being taken (project-folder.js keeps it in view meanwhile).
  async createFolder(path) {
    const paths = [...state.uploadedFolder.contents.keys()];
    return !paths.includes(path) && !folderHolds(path, paths) && !state.newFolders.has(path);
  },

  isFolderGone: async () => false,

  // The copy in memory keeps whatever it holds; the map's order stays as it is.
  readsSingleFiles: false,

  keptAfterRename: (content) => content,

  settleOrder: async () => {},
};
