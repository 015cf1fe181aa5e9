// The save history of the file in the editor: opening its panel, comparing a version with
// the editor's text, and taking a version back into the editor as unsaved edits. Nothing is
// written to the folder until the pupil saves.

import { state } from '../base/state.js';
import { messages } from '../base/messages.js';
import { isBinaryFile } from '../base/file-rules.js';
import { historyTimeLabel } from '../base/time-labels.js';
import { projectKey } from '../services/project-folder.js';
import { listVersions, readVersionText, recordUnsavedText } from '../services/save-history.js';
import { focusEditor, replaceShownText } from '../panels/editor.js';
import {
  closeHistoryPanel,
  openHistoryPanel,
  showChosenVersion,
  showHistoryVersions,
  showVersionGone,
} from '../panels/history-panel.js';
import { openFile, unlockEditing } from './editing.js';

// The panel's file and versions while it is open.
let shown = null;

export async function openFileHistory() {
  const path = state.currentFile;
  if (!path || isBinaryFile(path) || typeof state.projectFiles.get(path) !== 'string') {
    alert(messages.historyTextFileOnly);
    return;
  }
  const key = projectKey();
  const opening = { key, path, versions: [], chosen: -1 };
  shown = opening;
  openHistoryPanel(path);
  const versions = await listVersions(key, path);
  // Closed (or opened again) meanwhile.
  if (shown !== opening) return;
  opening.versions = versions;
  showHistoryVersions(versions);
  if (versions.length > 0) await chooseVersion(0);
}

// A version's text is read when it is first chosen (the list holds none).
async function versionText(version) {
  version.text ??= await readVersionText(version);
  return version.text;
}

export async function chooseVersion(index) {
  const panel = shown;
  const version = panel?.versions[index];
  if (!version) return;
  panel.chosen = index;
  const text = await versionText(version);
  if (shown !== panel || panel.chosen !== index) return;
  if (text === null) {
    showVersionGone(index);
    return;
  }
  await showChosenVersion(index, {
    path: panel.path,
    text,
    current: state.projectFiles.get(panel.path) ?? '',
    time: historyTimeLabel(version.savedAt),
  });
}

export function closeFileHistory() {
  shown = null;
  closeHistoryPanel();
}

// The chosen version goes into the editor as an edit of the pupil's (undoable, marked
// unsaved). Unsaved text it replaces is recorded first, so nothing typed is lost.
export async function restoreChosenVersion() {
  const version = shown?.versions[shown.chosen];
  if (!version) return;
  const { key, path } = shown;
  // Asked once: a second press while this runs finds nothing chosen.
  shown = null;
  const text = await versionText(version);
  if (text === null) return;
  const current = state.projectFiles.get(path);
  if (typeof current === 'string' && current !== text && state.unsavedFiles.has(path)) {
    await recordUnsavedText(key, path, current);
  }
  await unlockEditing();
  if (state.currentFile !== path) await openFile(path);
  replaceShownText(text);
  // The panel closes on the text already in place.
  closeHistoryPanel({ returnFocus: false });
  focusEditor();
}
