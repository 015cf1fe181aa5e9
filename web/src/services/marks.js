// Small marks that outlive the page: which desktop project is open (so the window's own
// recovery can open it again) and whether the preview was still loading (so a preview that
// froze the page is not started again on its own). Kept in the page's local storage; a page
// without it simply has no marks.

const OPEN_PROJECT = 'tolami.openProject';
const PREVIEW_LOADING = 'tolami.previewLoading';
const OPEN_FILE = 'tolami.openFile';

function read(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key, value) {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // Without storage there is nothing to recover from.
  }
}

// The folder path of the desktop project now open, or '' when none is.
export function markOpenProject(folderPath) {
  write(OPEN_PROJECT, folderPath || null);
}

export function openProjectMark() {
  return read(OPEN_PROJECT) ?? '';
}

// The file in the editor, so that a page brought back after a hang shows the file the pupil
// was working on, and the console can name it.
export function markOpenFile(path) {
  write(OPEN_FILE, path || null);
}

export function openFileMark() {
  return read(OPEN_FILE) ?? '';
}

export function markPreviewLoading(loading) {
  write(PREVIEW_LOADING, loading ? String(Date.now()) : null);
}

export function previewWasLoading() {
  return read(PREVIEW_LOADING) !== null;
}
