// The sidebar's file list: one row per project file in path order, the current and unsaved
// marks, the loading line (with the count of files read) while the folder is read, and the
// empty state. What a row click and the empty state's button do is handed in (bindFileList).

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { listen } from '../base/events.js';
import { fileTypeBadge, sortFilePaths } from '../base/file-rules.js';

let handlers = { open: () => {}, createStarter: () => {} };

// open(path): a row was clicked; createStarter(): the empty state's button was pressed.
export function bindFileList({ open, createStarter }) {
  handlers = { open, createStarter };
}

// A large folder takes a while to read; say so instead of leaving a frozen-looking list.
function showLoading() {
  const line = document.createElement('div');
  line.className = 'file-tree-loading';
  line.textContent = messages.filesLoading;
  dom.fileList.replaceChildren(line);
}

// The count of files read so far, once the loader knows how many there are.
function showProgress({ done, total }) {
  const line = dom.fileList.querySelector('.file-tree-loading');
  if (line && total > 0) line.textContent = messages.filesLoadingCount(done, total);
}

function emptyState() {
  const box = document.createElement('div');
  box.className = 'empty-file-tree';
  const line = document.createElement('p');
  line.textContent = messages.noFilesYet;
  const button = document.createElement('button');
  button.id = 'btn-empty-create-starter';
  button.className = 'btn btn-primary btn-sm';
  button.type = 'button';
  button.textContent = messages.createIndexFirst;
  button.addEventListener('click', () => handlers.createStarter());
  box.append(line, button);
  return box;
}

function fileRow(path) {
  const current = path === state.currentFile;
  const unsaved = state.unsavedFiles.has(path);
  const button = document.createElement('button');
  button.type = 'button';
  button.className = current ? 'file-item active' : 'file-item';
  if (unsaved) button.classList.add('unsaved');

  const badge = document.createElement('span');
  badge.className = 'file-icon';
  badge.textContent = fileTypeBadge(path);

  const wrap = document.createElement('span');
  wrap.className = 'file-name-wrap';
  const name = document.createElement('span');
  name.className = 'file-name';
  name.title = path;
  name.textContent = path;
  wrap.append(name);
  if (current) {
    const mark = document.createElement('span');
    mark.className = 'file-current';
    mark.textContent = messages.currentFileMark;
    wrap.append(mark);
  }
  if (unsaved) {
    const mark = document.createElement('span');
    mark.className = 'file-unsaved';
    mark.textContent = messages.unsavedFileMark;
    wrap.append(mark);
  }

  button.append(badge, wrap);
  button.addEventListener('click', () => handlers.open(path));
  return button;
}

// The drawn rows by path, with the marks each was drawn with. A redraw keeps every row whose
// marks are unchanged and touches the list only where it differs: a new row costs the page
// its styling and layout, which for a thousand rows is most of a file operation's time.
let drawnRows = new Map();

const marksOf = (path) => `${path === state.currentFile} ${state.unsavedFiles.has(path)}`;

export function renderFileList() {
  const paths = sortFilePaths([...state.projectFiles.keys()]);
  if (paths.length === 0) {
    drawnRows = new Map();
    dom.fileList.replaceChildren(emptyState());
    return;
  }
  const rows = new Map();
  for (const path of paths) {
    const drawn = drawnRows.get(path);
    const marks = marksOf(path);
    const kept = drawn?.marks === marks && drawn.row.parentNode === dom.fileList;
    rows.set(path, kept ? drawn : { row: fileRow(path), marks });
  }
  const wanted = new Set([...rows.values()].map(({ row }) => row));
  // Out first (the loading line, the empty state, rows of other paths or marks), then every
  // row in its place, moving only those that are not.
  for (const child of [...dom.fileList.children]) {
    if (!wanted.has(child)) child.remove();
  }
  let next = dom.fileList.firstElementChild;
  for (const { row } of rows.values()) {
    if (row === next) {
      next = next.nextElementSibling;
    } else {
      dom.fileList.insertBefore(row, next);
    }
  }
  drawnRows = rows;
}

listen('files-loading', showLoading);
listen('files-progress', showProgress);
listen('files-loaded', renderFileList);
