// One project card of the home view, the same for a recent folder and a project kept in the
// app: its icon and name, when it was last worked on, and three buttons (run in a new window,
// open the code, and the third that forgets or deletes it). Pure DOM; the caller hands in
// what the buttons do.

import { messages } from '../base/messages.js';

export function makeElement(tag, className, text) {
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

// `project` { name, updatedAt }; `look` { className, icon, iconColor, removeText, removeTitle };
// `on` { run, open, remove }, each called without arguments.
export function makeProjectCard(project, look, on) {
  const card = makeElement('div', look.className);

  const header = makeElement('div', 'project-card-header');
  const icon = makeElement('span', 'folder-icon', look.icon);
  icon.style.backgroundColor = look.iconColor;
  const title = makeElement('span', 'project-card-title', project.name);
  title.title = project.name;
  header.append(icon, title);

  const meta = makeElement(
    'div',
    'project-card-meta',
    messages.recentLastWorked(new Date(project.updatedAt).toLocaleDateString()),
  );

  const actions = makeElement('div', 'project-card-actions');
  const run = makeButton('btn-run', messages.recentRun, () => on.run());
  const open = makeButton('btn-open', messages.recentOpen, () => on.open());
  const remove = makeButton('btn-delete', look.removeText, (event) => {
    event.stopPropagation();
    on.remove();
  });
  remove.title = look.removeTitle;
  actions.append(run, open, remove);

  card.append(header, meta, actions);
  return card;
}
