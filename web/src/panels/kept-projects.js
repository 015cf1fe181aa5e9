// The home view's cards of the projects kept in the app's storage (one `.kept-project-card`
// each, with data-kept-id), and the line about the storage's space once it runs low. Shown
// where no folder can be chosen, there in place of the folders' cards, which such a browser
// never fills; elsewhere only while it holds a project. What the cards' buttons do is handed
// in (bindKeptProjects).

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { storageSpaceNote } from '../base/kept-projects.js';
import { isDesktopHost } from '../services/host.js';
import { canKeepProjects, listKeptProjects, storageEstimate } from '../services/app-storage.js';
import { makeElement, makeProjectCard } from './project-card.js';

let handlers = { onOpen: () => {}, onRun: () => {}, onRemove: () => {} };

// Each is called with the card's project ({ id, name, createdAt, updatedAt }): open it in the
// workspace, run it in a new window, delete it (the handler asks first).
export function bindKeptProjects({ onOpen, onRun, onRemove }) {
  handlers = { onOpen, onRun, onRemove };
}

// Whether projects here are kept in the app rather than in folders: no folder chooser (and
// then, only where the storage keeps files).
const keptInsteadOfFolders = () => !state.directoryPickerAvailable && !isDesktopHost();

// Draws the cards again (after start-up, going home, a deletion) and the space line.
export async function renderKeptProjects() {
  const instead = keptInsteadOfFolders() && (await canKeepProjects());
  const [projects, estimate] = await Promise.all([listKeptProjects(), storageEstimate()]);
  dom.keptProjects.classList.toggle('hidden', !instead && projects.length === 0);
  dom.recentTitle.classList.toggle('hidden', instead);
  dom.recentList.classList.toggle('hidden', instead);
  const note = estimate ? storageSpaceNote(estimate) : '';
  dom.keptSpaceNote.textContent = note;
  dom.keptSpaceNote.classList.toggle('hidden', note === '');
  dom.keptProjectList.replaceChildren(
    ...(projects.length > 0 ? projects.map(buildCard) : [makeElement('div', 'empty-recent', messages.noKeptProjects)]),
  );
}

function buildCard(project) {
  const card = makeProjectCard(
    project,
    {
      className: 'project-card kept-project-card',
      icon: messages.keptIcon,
      // The palette's blue, dark enough for the white text on it.
      iconColor: '#0369a1',
      removeText: messages.keptDelete,
      removeTitle: messages.keptDeleteTitle,
    },
    { run: () => handlers.onRun(project), open: () => handlers.onOpen(project), remove: () => handlers.onRemove(project) },
  );
  card.dataset.keptId = project.id;
  return card;
}
