// A new project's folder on the browser road, made inside a folder the pupil chose with the
// folder chooser: named after the project and numbered when the name is taken ("퀴즈 (2)"),
// so that nothing already there is opened or replaced. The desktop road's twin is the host's
// new-project dialog (host.js pickNewProjectFolder).

import { numberedFolderName } from '../base/zip-entries.js';

const maxAttempts = 999;

async function isTaken(parent, name) {
  try {
    await parent.getDirectoryHandle(name);
    return true;
  } catch (error) {
    if (error?.name === 'NotFoundError') return false;
    // A file of that name (TypeMismatchError) takes the name too.
    if (error?.name === 'TypeMismatchError') return true;
    throw error;
  }
}

// -> the new, empty folder's handle.
export async function makeBrowserProjectFolder(parent, name) {
  for (let attempt = 1; attempt <= maxAttempts; attempt += 1) {
    const candidate = numberedFolderName(name, attempt);
    if (!(await isTaken(parent, candidate))) return parent.getDirectoryHandle(candidate, { create: true });
  }
  throw new Error(`no free folder name for ${name}`);
}
