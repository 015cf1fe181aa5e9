// Client of the host's folder dialog.
import { invoke } from './bridge-core.js';

// Shows the system folder chooser with `title`. Resolves with the chosen folder's
// absolute path, or null when the pupil cancels.
export function open(options = {}) {
  const { directory = true, multiple = false, title } = options;
  return invoke('dialog:open', { options: { directory, multiple, title } });
}
