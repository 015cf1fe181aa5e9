// The workspace's layout controls: the help modal and the three column toggles.

import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { holdFocus } from './modal-focus.js';

// Ends the open help modal's hold on the focus, or null while it is closed.
let releaseHelpFocus = null;

// The help modal's line about the editor's keys, from the same text as the editor's name.
export function prepareHelp() {
  dom.helpEditorKeys.textContent = messages.editorKeys;
}

// The focus moves into the modal and stays there until it closes (Escape closes it too).
export function openHelp() {
  if (releaseHelpFocus) return;
  dom.helpModal.classList.remove('hidden');
  releaseHelpFocus = holdFocus(dom.helpModal, { onEscape: closeHelp });
}

export function closeHelp() {
  dom.helpModal.classList.add('hidden');
  const release = releaseHelpFocus;
  releaseHelpFocus = null;
  release?.();
}

// Shared by the sidebar and the right column: the class is the state. A collapsed column is
// inert, so that Tab never stops on its controls while they cannot be seen.
function toggleColumn(column, button, openText, closedText) {
  const open = column.classList.contains('collapsed');
  column.classList.toggle('collapsed', !open);
  column.inert = !open;
  button.textContent = open ? openText : closedText;
  button.setAttribute('aria-expanded', open ? 'true' : 'false');
}

export function toggleSidebar() {
  toggleColumn(dom.sidebarPanel, dom.toggleSidebar, messages.sidebarOpen, messages.sidebarClosed);
}

export function togglePreviewColumn() {
  toggleColumn(dom.rightPanel, dom.togglePreview, messages.previewColumnOpen, messages.previewColumnClosed);
}

let editorVisible = true;

export function toggleEditorView() {
  editorVisible = !editorVisible;
  dom.editorPanel.classList.toggle('collapsed', !editorVisible);
  dom.toggleEditorView.textContent = editorVisible ? messages.editorShown : messages.editorHidden;
}
