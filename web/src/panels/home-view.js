// The two views (home and workspace), the home view's buttons and its recent-project cards.
// What the buttons and a card's buttons do is handed in (bindHomeView, bindRecentList).

import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { listRecentProjects } from '../services/database.js';
import { makeElement, makeProjectCard } from './project-card.js';

// Dark enough for the white "DIR" on them (at least 4.5:1).
const cardPalette = ['#0369a1', '#c2410c', '#0f766e', '#7c3aed', '#be185d'];

let handlers = { onOpen: () => {}, onRun: () => {}, onForget: () => {} };

// onOpenFolder(): the big card ("앱 안에서 프로젝트 열기"); onOpenZip(): "ZIP 파일 열기";
// onZipChosen(): the ZIP chooser's answer.
export function bindHomeView({ onOpenFolder, onOpenZip, onZipChosen }) {
  dom.openFolderCard.addEventListener('click', () => onOpenFolder());
  dom.openZip.addEventListener('click', () => onOpenZip());
  dom.zipFileInput.addEventListener('change', () => onZipChosen());
}

// Each is called with the card's record ({ id, name, handle, updatedAt }).
export function bindRecentList({ onOpen, onRun, onForget }) {
  handlers = { onOpen, onRun, onForget };
}

// Each view takes the focus with it, so that the keyboard is never left on a control that
// the other view hid: home on its open-folder card, the workspace on its way back (the
// first file shown then moves it into the editor).
export function showHomeView() {
  dom.homeView.classList.remove('hidden');
  dom.workspaceView.classList.add('hidden');
  dom.openFolderCard.focus();
}

export function showWorkspaceView() {
  dom.homeView.classList.add('hidden');
  dom.workspaceView.classList.remove('hidden');
  dom.backHome.focus();
}

// One line under the home view about where previews run (browser road): that they share the
// app's storage, or that their own address could not be reached.
export function showPreviewPlacementNote(text) {
  dom.previewPlacementNote.textContent = text;
  dom.previewPlacementNote.classList.remove('hidden');
}

export async function renderRecentList() {
  const records = await listRecentProjects();
  if (records.length === 0) {
    dom.recentList.replaceChildren(makeElement('div', 'empty-recent', messages.noRecentProjects));
    return;
  }
  dom.recentList.replaceChildren(...records.map(buildProjectCard));
}

function cardColor(name) {
  const code = name.length > 0 ? name.charCodeAt(0) : 0;
  return cardPalette[code % cardPalette.length];
}

function buildProjectCard(record) {
  return makeProjectCard(
    record,
    {
      className: 'project-card',
      icon: 'DIR',
      iconColor: cardColor(record.name),
      removeText: messages.recentForget,
      removeTitle: messages.recentForgetTitle,
    },
    { run: () => handlers.onRun(record), open: () => handlers.onOpen(record), remove: () => handlers.onForget(record) },
  );
}
