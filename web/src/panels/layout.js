// The workspace's layout controls: the help modal and the three column toggles.

import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';

export function openHelp() {
  dom.helpModal.classList.remove('hidden');
}

export function closeHelp() {
  dom.helpModal.classList.add('hidden');
}

export function isHelpOpen() {
  return !dom.helpModal.classList.contains('hidden');
}

// Shared by the sidebar and the right column: the class is the state.
function toggleColumn(column, button, openText, closedText) {
  const open = column.classList.contains('collapsed');
  column.classList.toggle('collapsed', !open);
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
