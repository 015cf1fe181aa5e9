// The project folder of a project kept in the app's own storage (app-storage.js): the folder
// of its files there, a directory handle as the browser road's (state.folderHandle), read,
// written whole, renamed and deleted through the browser road's own calls. What differs: the
// project is known by its id (state.keptProject), every save reaches where the project is
// kept, and each save moves its card to the front. project-folder.js links it and calls it.

import { state } from '../base/state.js';
import { keptProjectKey } from '../base/kept-projects.js';
import { browserFolder } from './browser-folder.js';
import { touchKeptProject } from './app-storage.js';

const linked = () => Boolean(state.folderHandle && state.keptProject);

function noteWorkedOn() {
  const { id } = state.keptProject;
  touchKeptProject(id).catch((error) => console.warn('프로젝트 작업 시각을 적지 못했습니다.', error));
}

export const appStorageFolder = {
  ...browserFolder,
  mode: 'appStorage',

  isLinked: linked,

  key: () => (linked() ? keptProjectKey(state.keptProject.id) : ''),

  folderName: () => state.keptProject?.name ?? '',

  savesToFolder: () => true,

  keptInApp: true,

  async saveText(path, text) {
    await browserFolder.saveText(path, text);
    noteWorkedOn();
  },

  async isFolderGone() {
    return !linked() || browserFolder.isFolderGone();
  },
};
