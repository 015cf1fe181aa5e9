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

let handlers = { open: () => {}, run: () => {}, remove: () => {} };

// Each is called with the card's project ({ id, name, createdAt, updatedAt }): open it in the
// workspace, run it in a new window, delete it (the handler asks first).
export function bindKeptProjects({ open, run, remove }) {
  handlers = { open, run, remove };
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

function makeElement(tag, className, text) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function makeButton(className, text, onClick) {
  const button = makeElement('button', `btn btn-sm ${className}`, text);
  button.type = 'button';
  button.addEventListener('click', onClick);
  return button;
}

function buildCard(project) {
  const card = makeElement('div', 'project-card kept-project-card');
  card.dataset.keptId = project.id;

  const header = makeElement('div', 'project-card-header');
  const icon = makeElement('span', 'folder-icon', messages.keptIcon);
  // The palette's blue, dark enough for the white text on it.
  icon.style.backgroundColor = '#0369a1';
  const title = makeElement('span', 'project-card-title', project.name);
  title.title = project.name;
  header.append(icon, title);

  const meta = makeElement(
    'div',
    'project-card-meta',
    messages.recentLastWorked(new Date(project.updatedAt).toLocaleDateString()),
  );

  const actions = makeElement('div', 'project-card-actions');
  const run = makeButton('btn-run', messages.recentRun, () => handlers.run(project));
  const open = makeButton('btn-open', messages.recentOpen, () => handlers.open(project));
  const remove = makeButton('btn-delete', messages.keptDelete, (event) => {
    event.stopPropagation();
    handlers.remove(project);
  });
  remove.title = messages.keptDeleteTitle;
  actions.append(run, open, remove);

  card.append(header, meta, actions);
  return card;
}
