// File operations of the sidebar: creating, renaming (and so moving) and deleting files of the
// linked project on either road, and making a folder for files to go in. Each changes the
// folder, then the map at the paths it touched. A path may lead through folders
// ("images/고양이.png"); the name rules test every piece.

import { state } from '../base/state.js';
import { messages } from '../base/messages.js';
import { checkFileName, checkFolderName, folderHolds } from '../base/file-rules.js';
import { failureAlert } from '../base/save-failures.js';
import { dropDraft } from '../services/drafts.js';
import { moveHistory } from '../services/save-history.js';
import {
  createFolderInFolder,
  deleteFileInFolder,
  fileExistsInFolder,
  isLinkedProject,
  noteCreatedFile,
  noteCreatedFolder,
  noteDeletedFile,
  noteFileFromOutside,
  noteRenamedFile,
  projectKey,
  renameFileInFolder,
  renameRefusesTakenName,
  writeFileAtPath,
} from '../services/project-folder.js';
import { disposeEditorModels } from '../panels/editor.js';
import { reloadPreview } from '../panels/preview-frame.js';
import { savedOrUnsavedStatus, updateSaveButton } from '../panels/save-status.js';
import { openFile, saveCurrentFile, selectFileAfterChange, whyFailed } from './editing.js';

export async function createProjectFile(name) {
  if (!isLinkedProject()) {
    alert(messages.createNeedsFolder);
    return;
  }
  const problem = checkFileName(name);
  if (problem) {
    alert(problem);
    return;
  }
  if (state.projectFiles.has(name)) {
    alert(messages.fileAlreadyThere(name));
    await openFile(name);
    return;
  }
  try {
    // A file added from outside since the last load would be emptied by the write.
    if (await fileExistsInFolder(name)) {
      alert(messages.fileAlreadyThere(name));
      await noteFileFromOutside(name);
      // A folder that ignores letter case may hold it under another spelling.
      await selectFileAfterChange(name);
      return;
    }
    await writeFileAtPath(name, '');
    await noteCreatedFile(name, '');
    await openFile(name);
    reloadPreview();
    savedOrUnsavedStatus();
  } catch (error) {
    console.error('파일 생성 실패:', error);
    alert(failureAlert('create', await whyFailed(error)));
  }
}

export async function promptNewFile() {
  if (!isLinkedProject()) {
    alert(messages.newFileNeedsFolder);
    return;
  }
  const answer = prompt(messages.newFilePrompt, '');
  if (!answer) return;
  await createProjectFile(answer);
}

// A new file inside `folder` (a folder row of the file list): the prompt starts with the
// folder's path, so that the pupil writes only the file's name after it.
export async function promptNewFileIn(folder) {
  if (!isLinkedProject()) {
    alert(messages.newFileNeedsFolder);
    return;
  }
  const answer = prompt(messages.newFileInFolderPrompt(folder), `${folder}/`);
  if (!answer || answer === `${folder}/`) return;
  await createProjectFile(answer);
}

export async function promptNewFolder() {
  if (!isLinkedProject()) {
    alert(messages.newFolderNeedsFolder);
    return;
  }
  const answer = prompt(messages.newFolderPrompt, '');
  if (!answer) return;
  await createProjectFolder(answer);
}

// Makes the folder `path` ("images", "art/cats"; a "/" at its end is let go) in the project;
// it shows in the file list as where new files can go until a file is in it.
async function createProjectFolder(answer) {
  if (!isLinkedProject()) {
    alert(messages.newFolderNeedsFolder);
    return;
  }
  const path = answer.replace(/(?<=.)\/+$/, '');
  const problem = checkFolderName(path);
  if (problem) {
    alert(problem);
    return;
  }
  const paths = [...state.projectFiles.keys()];
  if (paths.includes(path) || folderHolds(path, paths) || state.newFolders.has(path)) {
    alert(messages.folderAlreadyThere(path));
    return;
  }
  try {
    if (!(await createFolderInFolder(path))) {
      alert(messages.folderAlreadyThere(path));
      return;
    }
    noteCreatedFolder(path);
  } catch (error) {
    console.error('폴더 만들기 실패:', error);
    alert(failureAlert('createFolder', await whyFailed(error)));
  }
}

export async function renameCurrentFile() {
  if (!isLinkedProject()) {
    alert(messages.renameNeedsFolder);
    return;
  }
  const oldName = state.currentFile;
  if (!oldName) {
    alert(messages.renamePickFirst);
    return;
  }
  // Only the file being renamed has to be on disk first: its folder text is what moves.
  if (state.unsavedFiles.has(oldName)) {
    if (!confirm(messages.renameSaveFirst)) return;
    await saveCurrentFile();
    if (state.unsavedFiles.has(oldName)) {
      alert(messages.renameStoppedUnsaved);
      return;
    }
  }
  const newName = prompt(messages.renamePrompt, oldName);
  if (!newName || newName === oldName) return;
  const problem = checkFileName(newName);
  if (problem) {
    alert(problem);
    return;
  }
  if (state.projectFiles.has(newName)) {
    alert(messages.renameNameTaken);
    return;
  }
  try {
    if (!renameRefusesTakenName() && (await fileExistsInFolder(newName))) {
      alert(messages.renameNameTaken);
      return;
    }
    await renameFileInFolder(oldName, newName);
    moveHistory(projectKey(), oldName, newName);
    state.currentFile = newName;
    disposeEditorModels();
    state.unsavedFiles.delete(oldName);
    dropDraft(oldName);
    updateSaveButton();
    await noteRenamedFile(oldName, newName);
    await openFile(newName);
    reloadPreview();
    savedOrUnsavedStatus();
  } catch (error) {
    console.error('파일 이름 바꾸기 실패:', error);
    alert(failureAlert('rename', await whyFailed(error)));
  }
}

export async function deleteCurrentFile() {
  if (!isLinkedProject()) {
    alert(messages.deleteNeedsFolder);
    return;
  }
  const path = state.currentFile;
  if (!path) {
    alert(messages.deletePickFirst);
    return;
  }
  if (!confirm(messages.deleteQuestion(path))) return;
  try {
    await deleteFileInFolder(path);
    disposeEditorModels();
    state.unsavedFiles.delete(path);
    dropDraft(path);
    updateSaveButton();
    noteDeletedFile(path);
    await selectFileAfterChange('index.html');
    reloadPreview();
    savedOrUnsavedStatus();
  } catch (error) {
    console.error('파일 삭제 실패:', error);
    alert(failureAlert('delete', await whyFailed(error)));
  }
}
