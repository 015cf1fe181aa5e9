// The Save button, the badge in the header, the lines over the file list (an uploaded
// folder's, drafts that cannot be kept) and the look of the edit-lock toggle: they show the
// workspace state and change nothing in it.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { listen } from '../base/events.js';
import { saveFailureBadge } from '../base/save-failures.js';
import { keptInApp, savesToFolder } from '../services/project-folder.js';
import { setEditorReadOnly } from './editor.js';

const statusRows = {
  saved: { color: 'green', text: messages.badgeSaved },
  unsaved: { color: 'orange', text: messages.badgeUnsaved },
  saving: { color: 'blue', text: messages.badgeSaving },
  error: { color: 'red', text: messages.badgeError },
};
const idleStatus = { color: 'green', text: messages.badgeIdle };

// Save shows the open file's own state ("저장*" while it holds unsaved edits); 모두 저장 is
// there while two or more files do, wherever the saves reach a folder.
export function updateSaveButton() {
  const button = dom.saveFile;
  if (state.currentFile && state.unsavedFiles.has(state.currentFile)) {
    button.textContent = messages.saveButtonUnsaved;
    // Orange, as the unsaved badge; dark enough for white text (5.2:1).
    button.style.backgroundColor = '#c2410c';
    button.style.color = 'white';
  } else {
    button.textContent = messages.saveButton;
    button.style.backgroundColor = '';
    button.style.color = '';
  }
  const count = state.unsavedFiles.size;
  const saveAll = dom.saveAll;
  saveAll.classList.toggle('hidden', count < 2 || !savesToFolder());
  saveAll.textContent = messages.saveAllButton;
  saveAll.setAttribute('aria-label', messages.saveAllLabel(count));
}

function fillBadge(color, text) {
  const dot = document.createElement('span');
  dot.className = `status-dot ${color}`;
  dom.syncStatus.replaceChildren(dot, document.createTextNode(` ${text}`));
}

// status: "saved" | "unsaved" | "saving" | "error", or nothing for the idle text; `reason`:
// why an "error" happened (base/save-failures.js), or nothing.
export function setSaveStatus(status, reason = null) {
  // Tablet mode: the pupil keeps the work by downloading it.
  if (!savesToFolder()) {
    fillBadge('orange', messages.badgeTablet);
    dom.syncStatus.title = messages.badgeTabletTooltip;
    return;
  }
  const row = Object.hasOwn(statusRows, status ?? '') ? statusRows[status] : idleStatus;
  const inApp = keptInApp();
  const text = status === 'saved' && inApp ? messages.badgeSavedInApp : row.text;
  fillBadge(row.color, status === 'error' ? saveFailureBadge(reason) : text);
  dom.syncStatus.className = `status-badge ${row.color}`;
  // Where the saves go, for a project kept in the app (and nothing on the disk changes).
  if (inApp) dom.syncStatus.title = messages.badgeInAppTooltip;
}

// Where saves cannot reach the folder (an uploaded folder): one line over the file list says
// so and what to do; for an uploaded folder kept in the app, that its copy is what changes.
// Setting its text again (after a save) has screen readers say it again.
export function showUploadedFolderNotice(text = messages.uploadedFolderNotice) {
  const notice = dom.uploadedFolderNotice;
  notice.textContent = '';
  notice.textContent = text;
  notice.classList.remove('hidden');
}

export function hideUploadedFolderNotice() {
  dom.uploadedFolderNotice.classList.add('hidden');
}

// While drafts cannot be kept, one line over the file list says so and what to do instead.
function showDraftsKept({ ok }) {
  const notice = dom.draftsNotice;
  notice.textContent = '';
  if (ok) {
    notice.classList.add('hidden');
    return;
  }
  notice.textContent = savesToFolder() ? messages.draftsNotKept : messages.draftsNotKeptUploaded;
  notice.classList.remove('hidden');
}

// The open file's own state: "unsaved" while it holds edits, else "saved" (its text is the
// folder's; the file list marks the others).
export function savedOrUnsavedStatus() {
  setSaveStatus(state.currentFile && state.unsavedFiles.has(state.currentFile) ? 'unsaved' : 'saved');
}

// The toggle's text and colour, the Save button, and the editor's read-only state and mask.
export function showEditLock(locked) {
  const toggle = dom.toggleEdit;
  toggle.textContent = locked ? messages.unlockButton : messages.lockButton;
  toggle.classList.toggle('btn-secondary', locked);
  toggle.classList.toggle('btn-danger', !locked);
  dom.saveFile.classList.toggle('hidden', locked);
  setEditorReadOnly(locked);
  dom.monacoContainer.classList.toggle('read-only-mask', locked);
}

// A file write in a browser folder reports on the badge as it ends.
listen('folder-write', ({ ok }) => setSaveStatus(ok ? 'saved' : 'error'));
listen('drafts-kept', showDraftsKept);
