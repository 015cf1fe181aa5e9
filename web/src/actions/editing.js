// The open file and its edits: opening a file (text in the editor, images and media in the
// viewer), recording an edit, the unsaved marks, saving, the edit lock, and choosing the
// file to show after a change.

import { state } from '../base/state.js';
import { messages } from '../base/messages.js';
import { isImageFile, isMediaFile, pathNamedByEngine, sortFilePaths } from '../base/file-rules.js';
import { saveFailureAlert, saveFailureReason } from '../base/save-failures.js';
import { dropDraft, keepDraft, writeDrafts } from '../services/drafts.js';
import { isProjectFolderGone, keptInApp, projectKey, savesToFolder, saveTextFile } from '../services/project-folder.js';
import { recordSavedText } from '../services/save-history.js';
import { markOpenFile } from '../services/marks.js';
import { virtualServerPath } from '../services/preview-origin.js';
import {
  revealPosition,
  selectOffsets,
  showImageFile,
  showMediaFile,
  showNoFile,
  showTabName,
  showTextFile,
} from '../panels/editor.js';
import { renderFileList } from '../panels/file-list.js';
import { schedulePreviewUpdate } from '../panels/preview-frame.js';
import { refreshPathHint } from '../panels/console-panel.js';
import {
  hideUploadedFolderNotice,
  savedOrUnsavedStatus,
  setSaveStatus,
  showEditLock,
  showUploadedFolderNotice,
  updateSaveButton,
} from '../panels/save-status.js';

// ---- opening ----

export async function openFile(path) {
  if (!path) return;
  const switched = path !== state.currentFile;
  state.currentFile = path;
  if (switched) markOpenFile(path);
  showTabName(path);
  renderFileList();
  // The Save button and the badge tell about the file in view.
  updateSaveButton();
  if (switched && savesToFolder() && (state.editingEnabled || state.unsavedFiles.has(path))) savedOrUnsavedStatus();
  if (isImageFile(path)) {
    showImageFile(path);
  } else if (isMediaFile(path) && state.projectFiles.get(path) instanceof Blob) {
    showMediaFile(path);
  } else {
    try {
      await showTextFile(path, (text) => storeEdit(path, text));
    } catch {
      // A second opening that waited for a failed editor load: the first caller has
      // already told the pupil.
      return;
    }
  }
  refreshPathHint();
}

// A place the console named: the file opens with the cursor there. -> false when the
// project has no such file (any more).
export async function openPlace({ fileName, line, column }) {
  const path = pathNamedByEngine(fileName, state.projectFiles.keys());
  if (path === undefined || isImageFile(path) || isMediaFile(path)) return false;
  await openFile(path);
  revealPosition(line, column);
  return true;
}

// An element picked in the preview: the HTML file of the page that showed it opens with the
// start tag that wrote it (or its nearest ancestor written in HTML) selected.
// `page` is the frame's address path.
export async function openPickedElement({ page, path }) {
  const file = virtualServerPath(page);
  const html = state.projectFiles.get(file);
  if (typeof html !== 'string') return;
  // The HTML parser the map reads with is a chunk of its own, fetched at the first pick.
  const { findSourceElement } = await import('../base/html-source-map.js');
  const found = findSourceElement(html, path);
  await openFile(file);
  if (found) selectOffsets(found.start, found.end);
  else revealPosition(1, 1);
}

// The preferred file if the project has it, else the first in path order, else no file.
export async function selectFileAfterChange(preferredPath = 'index.html') {
  if (state.projectFiles.has(preferredPath)) {
    await openFile(preferredPath);
    return;
  }
  const [first] = sortFilePaths([...state.projectFiles.keys()]);
  if (first !== undefined) {
    await openFile(first);
    return;
  }
  state.currentFile = null;
  renderFileList();
  await showNoFile();
}

// ---- edits and their marks ----

// The text each file has in its folder, as far as this page knows: the text it had before
// its first edit since it was last clean, and what each save wrote. An edit that brings a
// file back to it (undoing to the saved text) leaves the file clean.
const folderTexts = new Map();

function storeEdit(path, text) {
  const before = state.projectFiles.get(path);
  if (!state.unsavedFiles.has(path) && typeof before === 'string') folderTexts.set(path, before);
  state.projectFiles.set(path, text);
  if (state.editingEnabled && folderTexts.get(path) === text) markClean(path);
  else markDirty(path);
  keepDraft(path);
  schedulePreviewUpdate();
  refreshPathHint();
}

function markClean(path) {
  dropDraft(path);
  if (state.unsavedFiles.delete(path)) renderFileList();
  updateSaveButton();
  if (path === state.currentFile) savedOrUnsavedStatus();
}

// Marks the file (the current one by default) as holding edits not yet in the folder.
function markDirty(path = state.currentFile) {
  if (!state.editingEnabled || !path) return;
  if (!state.unsavedFiles.has(path)) {
    state.unsavedFiles.add(path);
    renderFileList();
  }
  updateSaveButton();
  setSaveStatus('unsaved');
}

// For callers that overwrite files on purpose (a restore): their edits are gone.
export function forgetUnsavedEdits(paths) {
  for (const path of paths) {
    state.unsavedFiles.delete(path);
    dropDraft(path);
  }
  updateSaveButton();
  renderFileList();
}

// A newly opened project starts locked, with nothing unsaved.
export function resetEditState() {
  folderTexts.clear();
  state.editingEnabled = false;
  state.hasUnsavedChanges = false;
  showEditLock(true);
  updateSaveButton();
  setSaveStatus();
  hideUploadedFolderNotice();
}

// ---- saving ----

function isSavable(path) {
  return Boolean(path) && !isImageFile(path) && !isMediaFile(path);
}

// Writes the current file. `unlocked` lets the lock toggle finish a save it started
// just before locking.
export async function saveCurrentFile({ unlocked = state.editingEnabled } = {}) {
  const path = state.currentFile;
  if (!isSavable(path) || !unlocked) return;
  if (!savesToFolder()) {
    // Nothing reaches a disk here: the edits stay marked, and so in their drafts, until
    // they leave as the ZIP download; the pupil is told so again.
    writeDrafts();
    showUploadedFolderNotice();
    return;
  }
  await saveFile(path);
}

// 모두 저장: every file with unsaved edits, one after the other in path order, each as its
// own save (a failure is told and the others are still written).
export async function saveAllFiles() {
  if (!savesToFolder()) return;
  for (const path of sortFilePaths([...state.unsavedFiles])) {
    if (isSavable(path) && state.unsavedFiles.has(path)) await saveFile(path);
  }
}

// Writes one file's text from the map; the badge tells about the file in view.
async function saveFile(path) {
  const wasUnsaved = state.unsavedFiles.has(path);
  const shown = () => path === state.currentFile;
  if (shown()) setSaveStatus('saving');
  try {
    const text = state.projectFiles.get(path);
    if (typeof text !== 'string') throw new Error(`${path}: 메모리에 글자 내용이 없습니다.`);
    await saveTextFile(path, text);
    recordSavedText(projectKey(), path, text);
    folderTexts.set(path, text);
    // Typing during the write leaves newer text than was written: that stays unsaved.
    if (state.projectFiles.get(path) === text) {
      dropDraft(path);
      if (state.unsavedFiles.delete(path)) renderFileList();
    }
    updateSaveButton();
    if (shown()) savedOrUnsavedStatus();
    console.log(`[Manual Save] "${path}" 파일이 디스크에 성공적으로 보관되었습니다.`);
  } catch (error) {
    console.error('수동 저장 오류:', error);
    // Locking may have dropped the mark meanwhile; the edits are still not on disk.
    if (wasUnsaved && !state.unsavedFiles.has(path)) {
      state.unsavedFiles.add(path);
      renderFileList();
    }
    updateSaveButton();
    const reason = await whyFailed(error);
    setSaveStatus('error', reason);
    alert(saveFailureAlert(reason));
  }
}

// The common cause of a failed save or file operation, or null. "Not found" names the folder
// only when the folder is what is gone.
export async function whyFailed(error) {
  const reason = saveFailureReason(error);
  if (reason === 'folderGone' && !(await isProjectFolderGone())) return null;
  // The app's storage is full, not the disk: kept projects are what can be cleared.
  if ((reason === 'diskFull' || reason === 'quotaFull') && keptInApp()) return 'appFull';
  return reason;
}

// ---- the edit lock ----

// Unlocks the editor without asking (taking a version back gives the pupil edits to make).
export async function unlockEditing() {
  if (state.editingEnabled) return;
  state.editingEnabled = true;
  showEditLock(false);
  setSaveStatus('unsaved');
  if (state.currentFile) await openFile(state.currentFile);
}

// Locking with unsaved edits asks first: yes saves and locks, no leaves the editor unlocked
// with its edits (a pupil who answers "not now" loses nothing).
export function toggleEditLock() {
  // Where saves cannot reach the folder, locking keeps every edit as it is, unsaved.
  const keepsEdits = !savesToFolder();
  if (state.editingEnabled && state.hasUnsavedChanges && !keepsEdits) {
    if (!confirm(keptInApp() ? messages.lockQuestionInApp : messages.lockQuestion)) return;
    saveCurrentFile({ unlocked: true });
  }
  state.editingEnabled = !state.editingEnabled;
  if (state.editingEnabled) {
    showEditLock(false);
    setSaveStatus('unsaved');
  } else {
    showEditLock(true);
    // Locking settles the current file only. Edits in other files stay marked, so a later
    // reload from the folder keeps them and the leave warning still asks.
    if (!keepsEdits && state.currentFile && state.unsavedFiles.delete(state.currentFile)) renderFileList();
    updateSaveButton();
    setSaveStatus(state.unsavedFiles.has(state.currentFile) ? 'unsaved' : undefined);
  }
  if (state.currentFile) openFile(state.currentFile);
}
