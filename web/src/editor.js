// Code editor and saving: the one editor instance with a model per file, opening files
// (text in the editor, images and media in the viewer), the edit lock, undo and redo,
// the unsaved-edit marks, saving through the mode's channel, the Save button and the badge.

import { state } from './state.js';
import { dom } from './dom.js';
import { isImageFile, isMediaFile, pageExtension } from './file-rules.js';
import { findFileHandle, renderFileList } from './file-list.js';
import { loadHostClients } from './project-opening.js';
import { virtualServerUrl } from './virtual-server.js';
import { schedulePreviewUpdate } from './preview-frame.js';
import { refreshPathHint } from './console-panel.js';

// The editor component is shipped with the page and served from the page's own origin,
// so it loads without internet, in the browser and inside the desktop host alike.
export const editorOrigin = new URL('/', window.location.href).href.replace(/\/$/, '');
export const editorBasePath = `${editorOrigin}/npm/monaco-editor@0.45.0/min/vs`;

const editorOptions = {
  value: '',
  language: 'html',
  theme: 'vs-dark',
  fontSize: 16,
  minimap: { enabled: false },
  automaticLayout: true,
  wordWrap: 'on',
  lineNumbersMinChars: 3,
  folding: true,
  tabSize: 2,
  scrollbar: { verticalScrollbarSize: 10, horizontalScrollbarSize: 10 },
};

const modelLanguages = new Map([
  ['css', 'css'],
  ['js', 'javascript'],
  ['json', 'json'],
]);

const statusRows = {
  saved: { color: 'green', text: '컴퓨터 파일에 저장 완료' },
  unsaved: { color: 'orange', text: '변경 사항 저장 필요' },
  saving: { color: 'blue', text: '파일 저장 중...' },
  error: { color: 'red', text: '저장 실패 (권한 없음)' },
};
const idleStatus = { color: 'green', text: '코드 보호 및 서버 대기 중' };
const tabletStatusText = '태블릿 모드 (디스크 저장 안 됨)';
const tabletStatusTooltip =
  '이 브라우저는 파일을 직접 컴퓨터에 저장할 수 없습니다. 대신 [다운로드] 버튼을 사용해 주세요.';

const editorStartFailedText =
  '웹 에디터를 시작하는 동안 문제가 발생했습니다. 브라우저를 새로고침해 주세요.';
const saveFailedText = '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.';
const lockQuestion = '저장되지 않은 변경 사항이 있습니다. 지금 컴퓨터 파일에 저장하고 잠글까요?';
const codeFileOnlyText = '코드 파일을 열었을 때 사용할 수 있습니다.';
const unlockFirstText = '먼저 코드 수정 버튼을 눌러 편집을 켜주세요.';

let codeEditor = null;
const editorModels = new Map();
let activeModel = null;
let editorLoading = null;
// Set while showInEditor puts the folder's text into an existing model: that is not an edit.
let replacingModelText = false;
// Object address of the Blob the viewer shows, released when the viewer changes.
let viewerObjectUrl = null;

// ---- loading ----

function loaderAlreadyPresent() {
  return typeof window.require === 'function' && typeof window.require.config === 'function';
}

function requireEditorMain(resolve, reject) {
  window.require.config({ paths: { vs: editorBasePath } });
  window.require(
    ['vs/editor/editor.main'],
    () => resolve(window.monaco),
    (error) => reject(new Error(`Monaco Editor 로딩 실패: ${error?.message ?? error}`)),
  );
}

export function loadEditorLibrary() {
  return new Promise((resolve, reject) => {
    if (window.monaco) {
      resolve(window.monaco);
      return;
    }
    // A retry after the main module failed finds the loader already in place.
    if (loaderAlreadyPresent()) {
      requireEditorMain(resolve, reject);
      return;
    }
    const script = document.createElement('script');
    script.src = `${editorBasePath}/loader.js`;
    script.addEventListener('load', () => requireEditorMain(resolve, reject));
    script.addEventListener('error', () => {
      script.remove();
      reject(new Error('Monaco loader script 로드 실패'));
    });
    document.body.append(script);
  });
}

export function createEditor(host, overrides = {}, onSave = null) {
  const monaco = window.monaco;
  if (!monaco) {
    console.error('Monaco가 로드되지 않았습니다.');
    return null;
  }
  const editor = monaco.editor.create(host, { ...editorOptions, ...overrides });
  if (onSave) {
    editor.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyCode.KeyS, () => onSave());
  }
  return editor;
}

// The first caller gets a promise that always settles (a failure is reported here);
// callers that arrive while the load runs share its promise and see its failure.
export function ensureEditor() {
  if (editorLoading) return editorLoading;
  const task = (async () => {
    await loadEditorLibrary();
    codeEditor = createEditor(dom.monacoContainer, {}, () => saveCurrentFile());
  })();
  editorLoading = task;
  return task.catch((error) => {
    editorLoading = null;
    console.error('Monaco Editor 로드 오류:', error);
    alert(editorStartFailedText);
  });
}

// ---- models ----

function modelLanguage(path) {
  return modelLanguages.get(pageExtension(path)) ?? 'html';
}

export function showInEditor(path, text, onChange) {
  const monaco = window.monaco;
  if (!codeEditor || !monaco) return;
  let model = editorModels.get(path);
  if (model) {
    if (model.getValue() !== text) {
      replacingModelText = true;
      try {
        model.setValue(text);
      } finally {
        replacingModelText = false;
      }
    }
  } else {
    model = monaco.editor.createModel(text, modelLanguage(path), monaco.Uri.file(path));
    editorModels.set(path, model);
    const changedModel = model;
    model.onDidChangeContent(() => {
      if (onChange && !replacingModelText) onChange(changedModel.getValue());
    });
  }
  activeModel = model;
  codeEditor.setModel(model);
  codeEditor.focus();
}

export function disposeEditorModels() {
  // Detach first so the editor never shows a disposed model.
  codeEditor?.setModel(null);
  for (const model of editorModels.values()) model.dispose();
  editorModels.clear();
  activeModel = null;
}

export function setEditorReadOnly(flag) {
  codeEditor?.updateOptions({ readOnly: flag, domReadOnly: flag });
}

function runEditorAction(action) {
  const path = state.currentFile;
  if (!path || isImageFile(path) || isMediaFile(path)) {
    alert(codeFileOnlyText);
    return;
  }
  if (!state.editingEnabled) {
    alert(unlockFirstText);
    return;
  }
  if (!codeEditor) return;
  codeEditor.trigger('tolami-school', action, null);
  codeEditor.focus();
}

export function undoEditor() {
  runEditorAction('undo');
}

export function redoEditor() {
  runEditorAction('redo');
}

// ---- opening ----

function releaseViewerObjectUrl() {
  if (viewerObjectUrl) URL.revokeObjectURL(viewerObjectUrl);
  viewerObjectUrl = null;
}

function showViewer(path, mediaElement) {
  const viewer = document.createElement('div');
  viewer.className = 'image-viewer';
  const title = document.createElement('p');
  title.className = 'image-viewer-title';
  title.textContent = path;
  viewer.append(title);
  if (mediaElement) viewer.append(mediaElement);
  dom.imagePreviewContainer.replaceChildren(viewer);
  dom.editorContainer.classList.add('hidden');
  dom.imagePreviewContainer.classList.remove('hidden');
}

function entrySource(path, entry) {
  if (entry instanceof Blob) {
    viewerObjectUrl = URL.createObjectURL(entry);
    return viewerObjectUrl;
  }
  return virtualServerUrl(path);
}

function openImage(path) {
  releaseViewerObjectUrl();
  const image = document.createElement('img');
  image.src = entrySource(path, state.projectFiles.get(path));
  image.alt = path;
  showViewer(path, image);
}

// Sounds, videos and fonts are held as their bytes; shown as text in the editor, a
// keystroke would replace those bytes in memory with text.
function openMedia(path) {
  releaseViewerObjectUrl();
  const entry = state.projectFiles.get(path);
  const kind = (entry instanceof Blob ? entry.type : '').split('/')[0];
  let player = null;
  if (kind === 'audio' || kind === 'video') {
    player = document.createElement(kind);
    player.controls = true;
    player.src = entrySource(path, entry);
  }
  showViewer(path, player);
}

function storeEdit(path, text) {
  state.projectFiles.set(path, text);
  markDirty(path);
  schedulePreviewUpdate();
  refreshPathHint();
}

async function openText(path) {
  await ensureEditor();
  dom.editorContainer.classList.remove('hidden');
  dom.imagePreviewContainer.classList.add('hidden');
  const entry = state.projectFiles.get(path);
  showInEditor(path, typeof entry === 'string' ? entry : '', (text) => storeEdit(path, text));
  setEditorReadOnly(!state.editingEnabled);
  dom.monacoContainer.classList.toggle('read-only-mask', !state.editingEnabled);
}

export async function openFile(path) {
  if (!path) return;
  state.currentFile = path;
  dom.activeTabName.textContent = path;
  dom.activeTabName.title = path;
  renderFileList();
  if (isImageFile(path)) {
    openImage(path);
  } else if (isMediaFile(path) && state.projectFiles.get(path) instanceof Blob) {
    openMedia(path);
  } else {
    try {
      await openText(path);
    } catch {
      // A second opening that waited for a failed editor load: the first caller has
      // already told the pupil.
      return;
    }
  }
  refreshPathHint();
}

// ---- unsaved edits ----

// Marks the file (the current one by default) as holding edits not yet in the folder.
export function markDirty(path = state.currentFile) {
  if (!state.editingEnabled || !path) return;
  if (!state.unsavedFiles.has(path)) {
    state.unsavedFiles.add(path);
    renderFileList();
  }
  updateSaveButton();
  setSaveStatus('unsaved');
}

// The texts of files with unsaved edits, taken before the map is read again from the
// folder, so that the reload does not throw the edits away.
export function unsavedTexts() {
  const kept = new Map();
  for (const path of state.unsavedFiles) {
    const text = state.projectFiles.get(path);
    if (typeof text === 'string') kept.set(path, text);
  }
  return kept;
}

export function restoreUnsavedTexts(kept) {
  for (const [path, text] of kept) {
    if (state.unsavedFiles.has(path)) state.projectFiles.set(path, text);
  }
}

// For callers that overwrite files on purpose (a restore): their edits are gone.
export function forgetUnsavedEdits(paths) {
  for (const path of paths) state.unsavedFiles.delete(path);
  updateSaveButton();
  renderFileList();
}

// "saved", unless other files still hold unsaved edits.
export function savedOrUnsavedStatus() {
  setSaveStatus(state.hasUnsavedChanges ? 'unsaved' : 'saved');
}

// ---- saving ----

function isSavable(path) {
  return Boolean(path) && !isImageFile(path) && !isMediaFile(path);
}

async function writeTextToFolder(path, text) {
  if (state.projectMode === 'nativeFolder' && state.nativeFolderPath) {
    const { invoke } = await loadHostClients();
    await invoke('write_project_file', {
      folderPath: state.nativeFolderPath,
      filePath: path,
      content: text,
    });
  } else if (state.projectMode === 'folder' && state.folderHandle) {
    const handle = await findFileHandle(state.folderHandle, path);
    await writeFileHandle(handle, text);
  }
}

// Writes the current file. `unlocked` lets the lock toggle finish a save it started
// just before locking.
export async function saveCurrentFile({ unlocked = state.editingEnabled } = {}) {
  const path = state.currentFile;
  if (!isSavable(path) || !unlocked) return;
  const wasUnsaved = state.unsavedFiles.has(path);
  setSaveStatus('saving');
  try {
    const text = state.projectFiles.get(path);
    if (typeof text !== 'string') throw new Error(`${path}: 메모리에 글자 내용이 없습니다.`);
    await writeTextToFolder(path, text);
    // Typing during the write leaves newer text than was written: that stays unsaved.
    if (state.projectFiles.get(path) === text && state.unsavedFiles.delete(path)) renderFileList();
    updateSaveButton();
    savedOrUnsavedStatus();
    console.log(`[Manual Save] "${path}" 파일이 디스크에 성공적으로 보관되었습니다.`);
  } catch (error) {
    console.error('수동 저장 오류:', error);
    // Locking may have dropped the mark meanwhile; the edits are still not on disk.
    if (wasUnsaved && !state.unsavedFiles.has(path)) {
      state.unsavedFiles.add(path);
      renderFileList();
    }
    updateSaveButton();
    setSaveStatus('error');
    alert(saveFailedText);
  }
}

export async function writeFileHandle(handle, text) {
  try {
    const writable = await handle.createWritable();
    await writable.write(text);
    await writable.close();
    setSaveStatus('saved');
  } catch (error) {
    console.error('파일 쓰기 오류:', error);
    setSaveStatus('error');
    throw error;
  }
}

// ---- the Save button and the badge ----

export function updateSaveButton() {
  const button = dom.saveFile;
  if (state.hasUnsavedChanges) {
    button.textContent = '저장*';
    button.style.backgroundColor = '#ea580c';
    button.style.color = 'white';
  } else {
    button.textContent = '저장';
    button.style.backgroundColor = '';
    button.style.color = '';
  }
}

function isTabletMode() {
  const mode = state.projectMode;
  if (mode !== 'folder' && mode !== 'nativeFolder') return true;
  return !state.directoryPickerAvailable && mode !== 'nativeFolder';
}

function fillBadge(color, text) {
  const dot = document.createElement('span');
  dot.className = `status-dot ${color}`;
  dom.syncStatus.replaceChildren(dot, document.createTextNode(` ${text}`));
}

export function setSaveStatus(status) {
  if (isTabletMode()) {
    fillBadge('orange', tabletStatusText);
    dom.syncStatus.title = tabletStatusTooltip;
    return;
  }
  const row = Object.hasOwn(statusRows, status ?? '') ? statusRows[status] : idleStatus;
  fillBadge(row.color, row.text);
  dom.syncStatus.className = `status-badge ${row.color}`;
}

// ---- the edit lock ----

// The toggle's text and colour, the Save button, and the editor's read-only state and mask.
export function showEditLock(locked) {
  const toggle = dom.toggleEdit;
  toggle.textContent = locked ? '코드 수정' : '편집 잠그기';
  toggle.classList.toggle('btn-secondary', locked);
  toggle.classList.toggle('btn-danger', !locked);
  dom.saveFile.classList.toggle('hidden', locked);
  setEditorReadOnly(locked);
  dom.monacoContainer.classList.toggle('read-only-mask', locked);
}

export function toggleEditLock() {
  state.editingEnabled = !state.editingEnabled;
  if (state.editingEnabled) {
    showEditLock(false);
    setSaveStatus('unsaved');
  } else {
    if (state.hasUnsavedChanges && confirm(lockQuestion)) {
      saveCurrentFile({ unlocked: true });
    }
    showEditLock(true);
    // Locking settles the current file only. Edits in other files stay marked, so a later
    // reload from the folder keeps them and the leave warning still asks.
    if (state.currentFile && state.unsavedFiles.delete(state.currentFile)) renderFileList();
    updateSaveButton();
    setSaveStatus(state.hasUnsavedChanges ? 'unsaved' : undefined);
  }
  if (state.currentFile) openFile(state.currentFile);
}
