// The three backup slots of a project: saving the text files held in memory into a slot,
// and restoring a slot over the folder.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { pageExtension } from '../base/content-types.js';
import { sortFilePaths } from '../base/file-rules.js';
import { backupId, getBackup, putBackup } from '../services/database.js';
import {
  isLinkedProject,
  linkedFolderName,
  loadProjectFiles,
  projectKey,
  writeFileAtPath,
} from '../services/project-folder.js';
import { disposeEditorModels } from '../panels/editor.js';
import { reloadPreview } from '../panels/preview-frame.js';
import { savedOrUnsavedStatus } from '../panels/save-status.js';
import { forgetUnsavedEdits, saveCurrentFile, selectFileAfterChange } from './editing.js';

const backupTextExtensions = new Set(['html', 'htm', 'css', 'js', 'mjs', 'json', 'txt', 'md']);


function backupProjectName() {
  return linkedFolderName() || dom.projectTitle.textContent || messages.unnamedProject;
}

// Text files only, in the file list's order: path -> text.
function collectBackupFiles() {
  const files = {};
  for (const path of sortFilePaths(state.projectFiles.keys())) {
    const content = state.projectFiles.get(path);
    if (typeof content === 'string' && backupTextExtensions.has(pageExtension(path))) {
      files[path] = content;
    }
  }
  return files;
}

function setBackupStatus(text) {
  dom.backupStatus.textContent = text;
}

function formatBackupTime(time) {
  return new Date(time).toLocaleString('ko-KR', { dateStyle: 'short', timeStyle: 'short' });
}

export async function saveBackup() {
  if (!isLinkedProject()) {
    alert(messages.backupNeedsFolder);
    return;
  }
  if (state.hasUnsavedChanges) {
    if (!confirm(messages.backupSaveFirst)) {
      return;
    }
    await saveCurrentFile();
    // Only the current file is saved here; edits in other files go into the backup from
    // memory, so they alone must not stop it.
    if (state.unsavedFiles.has(state.currentFile)) {
      alert(messages.backupStoppedUnsaved);
      return;
    }
  }

  const slot = dom.backupSlotSelect.value;
  const key = projectKey();
  const files = collectBackupFiles();
  const count = Object.keys(files).length;
  if (count === 0) {
    alert(messages.backupNothingToSave);
    return;
  }
  const record = {
    id: backupId(key, slot),
    projectKey: key,
    slot,
    projectName: backupProjectName(),
    savedAt: Date.now(),
    files,
  };
  try {
    await putBackup(record);
    setBackupStatus(messages.backupSaved(slot, count, formatBackupTime(record.savedAt)));
  } catch (error) {
    console.error('백업 저장 실패:', error);
    alert(messages.backupSaveFailed);
  }
}

export async function restoreBackup() {
  if (!isLinkedProject()) {
    alert(messages.restoreNeedsFolder);
    return;
  }
  const slot = dom.backupSlotSelect.value;
  const record = await getBackup(projectKey(), slot);
  if (!record) {
    alert(messages.restoreNoBackup(slot));
    return;
  }
  const files = record.files ?? {};
  const names = sortFilePaths(Object.keys(files));
  if (names.length === 0) {
    alert(messages.restoreNoFiles(slot));
    return;
  }
  const question = messages.restoreQuestion(slot, formatBackupTime(record.savedAt), names);
  if (!confirm(question)) return;

  try {
    for (const name of names) {
      await writeFileAtPath(name, files[name]);
    }
    for (const name of names) state.projectFiles.set(name, files[name]);
    disposeEditorModels();
    // The restored files now match the folder; unsaved edits of other files keep their marks
    // and survive the reload.
    forgetUnsavedEdits(names);
    await loadProjectFiles();
    await selectFileAfterChange(state.currentFile || 'index.html');
    reloadPreview();
    savedOrUnsavedStatus();
    setBackupStatus(messages.restoreDone(slot, names.length));
  } catch (error) {
    console.error('백업 복원 실패:', error);
    alert(messages.restoreFailed);
  }
}
