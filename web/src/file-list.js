// The project file map and the sidebar's file list: both loaders (native listing and the
// browser's directory walk), the list drawing, and the directory-handle functions that file
// operations and saving use in "folder" mode.

import { state } from './state.js';
import { dom } from './dom.js';
import {
  fileTypeBadge,
  imageMimeType,
  isAllowedFile,
  isBlockedName,
  isBlockedPath,
  isImageFile,
  isMediaFile,
  mediaMimeType,
  sortFilePaths,
} from './file-rules.js';
import { loadHostClients } from './project-opening.js';
import { openFile, restoreUnsavedTexts, unsavedTexts } from './editor.js';
import { createProjectFile } from './file-operations.js';

// A large folder takes a while to read; say so instead of leaving a frozen-looking list.
function showLoading() {
  const line = document.createElement('div');
  line.className = 'file-tree-loading';
  line.textContent = '파일을 불러오는 중입니다...';
  dom.fileList.replaceChildren(line);
}

// Files with unsaved edits keep their text from memory: the folder does not have it yet.
export async function loadProjectFiles() {
  if (state.projectMode === 'nativeFolder') {
    if (state.nativeFolderPath === '') return;
    const kept = unsavedTexts();
    showLoading();
    try {
      await loadNativeProjectFiles();
    } finally {
      restoreUnsavedTexts(kept);
      renderFileList();
    }
    return;
  }
  if (!state.folderHandle) return;
  const kept = unsavedTexts();
  showLoading();
  state.projectFiles = new Map();
  try {
    await walkFolder(state.folderHandle, '');
  } finally {
    restoreUnsavedTexts(kept);
    renderFileList();
  }
}

async function walkFolder(directoryHandle, prefix) {
  for await (const [name, entry] of directoryHandle.entries()) {
    const path = prefix === '' ? name : `${prefix}/${name}`;
    if (entry.kind === 'directory') {
      if (!isBlockedName(name)) await walkFolder(entry, path);
    } else if (!isBlockedPath(path) && isAllowedFile(path)) {
      state.projectFiles.set(path, await readFileHandle(entry));
    }
  }
}

export async function loadNativeProjectFiles() {
  const { invoke } = await loadHostClients();
  const listed = await invoke('list_project_files', { folderPath: state.nativeFolderPath });
  const decoder = new TextDecoder('utf-8');
  const files = new Map();
  for (const file of listed) {
    const bytes = Uint8Array.from(file.bytes);
    if (isImageFile(file.path)) {
      files.set(file.path, new Blob([bytes], { type: imageMimeType(file.path) }));
    } else if (isMediaFile(file.path)) {
      files.set(file.path, new Blob([bytes], { type: mediaMimeType(file.path) }));
    } else {
      files.set(file.path, decoder.decode(bytes));
    }
  }
  state.projectFiles = files;
}

export async function readFileHandle(fileHandle) {
  const file = await fileHandle.getFile();
  if (isImageFile(fileHandle.name)) return file;
  if (isMediaFile(fileHandle.name)) {
    const type = mediaMimeType(fileHandle.name);
    return file.type === type ? file : new File([file], file.name, { type });
  }
  return file.text();
}

// Walks to the folder that holds the path's last piece; "" and "." pieces stay in place.
async function parentFolder(folderHandle, pieces, create) {
  let folder = folderHandle;
  for (const piece of pieces.slice(0, -1)) {
    if (piece === '' || piece === '.') continue;
    folder = await folder.getDirectoryHandle(piece, { create });
  }
  return folder;
}

export async function findFileHandle(folderHandle, path) {
  const pieces = path.split('/');
  const folder = await parentFolder(folderHandle, pieces, false);
  return folder.getFileHandle(pieces[pieces.length - 1]);
}

export async function createFileHandle(folderHandle, path) {
  const pieces = path.split('/');
  const folder = await parentFolder(folderHandle, pieces, true);
  return folder.getFileHandle(pieces[pieces.length - 1], { create: true });
}

export async function removeFileEntry(folderHandle, path) {
  const pieces = path.split('/');
  const folder = await parentFolder(folderHandle, pieces, false);
  await folder.removeEntry(pieces[pieces.length - 1]);
}

function emptyState() {
  const box = document.createElement('div');
  box.className = 'empty-file-tree';
  const line = document.createElement('p');
  line.textContent = '아직 파일이 없습니다.';
  const button = document.createElement('button');
  button.id = 'btn-empty-create-starter';
  button.className = 'btn btn-primary btn-sm';
  button.type = 'button';
  button.textContent = 'index.html부터 만들기';
  button.addEventListener('click', () => createProjectFile('index.html'));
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
    mark.textContent = '현재 열림';
    wrap.append(mark);
  }
  if (unsaved) {
    const mark = document.createElement('span');
    mark.className = 'file-unsaved';
    mark.textContent = '저장 안 됨';
    wrap.append(mark);
  }

  button.append(badge, wrap);
  button.addEventListener('click', () => openFile(path));
  return button;
}

export function renderFileList() {
  const paths = sortFilePaths([...state.projectFiles.keys()]);
  if (paths.length === 0) {
    dom.fileList.replaceChildren(emptyState());
    return;
  }
  dom.fileList.replaceChildren(...paths.map(fileRow));
}
