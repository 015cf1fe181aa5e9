// Client of the host's folder dialog.
import { invoke } from './bridge-core.js';

// Shows the system folder chooser with `title`. Resolves with the chosen folder's
// absolute path, or null when the pupil cancels.
export function open(options = {}) {
  const { directory = true, multiple = false, title } = options;
  return invoke('dialog:open', { options: { directory, multiple, title } });
}

// Shows the system folder chooser with `title` for a new project: inside the folder the pupil
// chooses the host makes a new folder `name` (numbered when taken) and grants it. Resolves
// with the new folder's absolute path, or null when the pupil cancels; rejects with the
// host's Korean text when the folder cannot be made.
export function openNewProject({ title, name }) {
  return invoke('dialog:new-project', { title, name });
}
