// The sidebar's file list: one row per project file in path order, the current and unsaved
// marks, a row for each folder the pupil made that holds no file yet (where new files go),
// the loading line (with the count of files read) while the folder is read, and the empty
// state, and the file buttons above it. What a row click, the empty state's button and the
// file buttons do is handed in (bindFileList).

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { listen } from '../base/events.js';
import { fileTypeBadge, folderHolds, sortFilePaths } from '../base/file-rules.js';

let handlers = { onOpen: () => {}, onCreateStarter: () => {}, onCreateIn: () => {} };

// onOpen(path): a file's row was clicked; onCreateStarter(): the empty state's button was
// pressed; onCreateIn(folder): a new folder's row was clicked (a new file goes in it);
// onCreate(name): "index.html 추가", "style.css 추가" or "script.js 추가"; onNewFile(),
// onNewFolder(), onRename(), onDelete(): the buttons of those names; onImport(): "파일
// 가져오기"; onImportChosen(): the import chooser's answer.
export function bindFileList({
  onOpen,
  onCreateStarter,
  onCreateIn,
  onCreate,
  onNewFile,
  onNewFolder,
  onRename,
  onDelete,
  onImport,
  onImportChosen,
}) {
  handlers = { onOpen, onCreateStarter, onCreateIn };
  dom.addIndexFile.addEventListener('click', () => onCreate('index.html'));
  dom.addStyleFile.addEventListener('click', () => onCreate('style.css'));
  dom.addScriptFile.addEventListener('click', () => onCreate('script.js'));
  dom.newFile.addEventListener('click', () => onNewFile());
  dom.newFolder.addEventListener('click', () => onNewFolder());
  dom.renameFile.addEventListener('click', () => onRename());
  dom.deleteFile.addEventListener('click', () => onDelete());
  dom.importFiles.addEventListener('click', () => onImport());
  dom.importFileInput.addEventListener('change', () => onImportChosen());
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
  button.addEventListener('click', () => handlers.onCreateStarter());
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
  button.addEventListener('click', () => handlers.onOpen(path));
  return button;
}

// A folder made here that holds no file yet, as "images/": its click asks for a file to make
// in it.
function folderRow(folder) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'file-item folder-item';
  button.title = messages.folderRowTitle(folder);

  const badge = document.createElement('span');
  badge.className = 'file-icon';
  badge.textContent = messages.folderBadge;

  const wrap = document.createElement('span');
  wrap.className = 'file-name-wrap';
  const name = document.createElement('span');
  name.className = 'file-name';
  name.dataset.folder = folder;
  name.textContent = `${folder}/`;
  const mark = document.createElement('span');
  mark.className = 'folder-empty';
  mark.textContent = messages.emptyFolderMark;
  wrap.append(name, mark);

  button.append(badge, wrap);
  button.addEventListener('click', () => handlers.onCreateIn(folder));
  return button;
}

// The folders the pupil made that hold no listed file, each as "folder/".
function emptyFolderKeys(paths) {
  return [...state.newFolders].filter((folder) => !folderHolds(folder, paths)).map((folder) => `${folder}/`);
}

// The drawn rows by path, with the marks each was drawn with. A redraw keeps every row whose
// marks are unchanged and touches the list only where it differs: a new row costs the page
// its styling and layout, which for a thousand rows is most of a file operation's time.
let drawnRows = new Map();

const marksOf = (path) => `${path === state.currentFile} ${state.unsavedFiles.has(path)}`;

// A key ending in "/" is a folder's (no file's path ends so).
const isFolderKey = (key) => key.endsWith('/');

export function renderFileList() {
  const files = [...state.projectFiles.keys()];
  const paths = sortFilePaths([...files, ...emptyFolderKeys(files)]);
  if (paths.length === 0) {
    drawnRows = new Map();
    dom.fileList.replaceChildren(emptyState());
    return;
  }
  const rows = new Map();
  for (const path of paths) {
    const drawn = drawnRows.get(path);
    const folder = isFolderKey(path);
    const marks = folder ? 'folder' : marksOf(path);
    const kept = drawn?.marks === marks && drawn.row.parentNode === dom.fileList;
    const row = () => (folder ? folderRow(path.slice(0, -1)) : fileRow(path));
    rows.set(path, kept ? drawn : { row: row(), marks });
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
