// The page's frame: the help modal, the workspace header's buttons and the three column
// toggles. What the header's buttons do is handed in (bindLayout).

import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { holdFocus } from './modal-focus.js';

// Ends the open help modal's hold on the focus, or null while it is closed.
let releaseHelpFocus = null;

// The help modal and the column toggles work here; handed in: onBackHome() ("메인 화면으로
// 돌아가기"), onRun() ("웹 실행하기"), onDownloadZip() ("ZIP 압축").
export function bindLayout({ onBackHome, onRun, onDownloadZip }) {
  // The help modal's line about the editor's keys, from the same text as the editor's name.
  dom.helpEditorKeys.textContent = messages.editorKeys;
  dom.helpButton.addEventListener('click', openHelp);
  for (const closer of dom.helpModal.querySelectorAll('[data-close-help]')) {
    closer.addEventListener('click', closeHelp);
  }
  dom.helpModal.addEventListener('click', (event) => {
    if (event.target === dom.helpModal) closeHelp();
  });
  dom.backHome.addEventListener('click', () => onBackHome());
  dom.headerRun.addEventListener('click', () => onRun());
  dom.downloadZip.addEventListener('click', () => onDownloadZip());
  dom.toggleSidebar.addEventListener('click', toggleSidebar);
  dom.togglePreview.addEventListener('click', togglePreviewColumn);
  dom.toggleEditorView.addEventListener('click', toggleEditorView);
}

// The focus moves into the modal and stays there until it closes (Escape closes it too).
function openHelp() {
  if (releaseHelpFocus) return;
  dom.helpModal.classList.remove('hidden');
  releaseHelpFocus = holdFocus(dom.helpModal, { onEscape: closeHelp });
}

function closeHelp() {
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

function toggleSidebar() {
  toggleColumn(dom.sidebarPanel, dom.toggleSidebar, messages.sidebarOpen, messages.sidebarClosed);
}

function togglePreviewColumn() {
  toggleColumn(dom.rightPanel, dom.togglePreview, messages.previewColumnOpen, messages.previewColumnClosed);
}

let editorVisible = true;

function toggleEditorView() {
  editorVisible = !editorVisible;
  dom.editorPanel.classList.toggle('collapsed', !editorVisible);
  dom.toggleEditorView.textContent = editorVisible ? messages.editorShown : messages.editorHidden;
}
