// The three backup slots of a project: saving the text files held in memory into a slot
// (asking before one is overwritten), restoring a slot over the folder, and what each slot
// holds, on its option and in the status line.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { pageExtension } from '../base/content-types.js';
import { sortFilePaths } from '../base/file-rules.js';
import { dayOrTimeLabel } from '../base/time-labels.js';
import { backupId, getBackup, putBackup } from '../services/database.js';
import { recordSavedText, versionKinds } from '../services/save-history.js';
import {
  isLinkedProject,
  keptInApp,
  linkedFolderName,
  loadProjectFiles,
  projectKey,
  savesToFolder,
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

// Counts the status line's writes, so that a slot description read from the database
// never covers what a backup or restore said meanwhile.
let statusWrites = 0;

function setBackupStatus(text) {
  statusWrites += 1;
  dom.backupStatus.textContent = text;
}

function formatBackupTime(time) {
  return new Date(time).toLocaleString('ko-KR', { dateStyle: 'short', timeStyle: 'short' });
}

const slotOptions = () => [...dom.backupSlotSelect.options];

// Each slot's option says whether it holds a backup and from when; the status line then
// describes the chosen slot. Asked again after every backup and restore, and on opening.
export async function showBackupSlots() {
  const key = projectKey();
  const records = await Promise.all(slotOptions().map((option) => getBackup(key, option.value)));
  // Another project may have been opened meanwhile.
  if (key !== projectKey()) return;
  slotOptions().forEach((option, index) => {
    const record = records[index];
    option.textContent = record
      ? messages.backupSlotFilled(option.value, dayOrTimeLabel(record.savedAt))
      : messages.backupSlotEmpty(option.value);
  });
}

// The chosen slot changed, or a project opened: the status line says what that slot holds.
export async function describeChosenSlot() {
  const slot = dom.backupSlotSelect.value;
  const writes = statusWrites;
  const record = await getBackup(projectKey(), slot);
  if (slot !== dom.backupSlotSelect.value || writes !== statusWrites) return;
  setBackupStatus(
    record
      ? messages.backupSlotHolds(slot, Object.keys(record.files ?? {}).length, formatBackupTime(record.savedAt))
      : messages.backupSlotEmptyStatus(slot),
  );
}

export async function saveBackup() {
  if (!isLinkedProject()) {
    alert(messages.backupNeedsFolder);
    return;
  }
  // Where saves cannot reach the folder the backup takes the edits from memory as they are.
  if (state.hasUnsavedChanges && savesToFolder()) {
    if (!confirm(keptInApp() ? messages.backupSaveFirstInApp : messages.backupSaveFirst)) {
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
  const earlier = await getBackup(key, slot);
  if (earlier && !confirm(messages.backupOverwriteQuestion(slot, dayOrTimeLabel(earlier.savedAt)))) return;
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
    await showBackupSlots();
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
      if (savesToFolder()) recordSavedText(projectKey(), name, files[name], versionKinds.backup);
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
    await showBackupSlots();
  } catch (error) {
    console.error('백업 복원 실패:', error);
    alert(messages.restoreFailed);
  }
}
