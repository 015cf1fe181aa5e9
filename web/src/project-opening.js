// Project opening: which folder is open and how it is reached. The folder-selection modal
// with its desktop road (host dialog and native commands) and browser road (directory
// picker), the empty-folder offer, recent-project opening and direct run, and the way back.

import { state, starterFiles, starterContents } from './state.js';
import { dom } from './dom.js';
import { folderNameFromPath } from './file-rules.js';
import { loadProjectFiles, renderFileList } from './file-list.js';
import { showView } from './views.js';
import { openFile, setSaveStatus, showEditLock, updateSaveButton, writeFileHandle } from './editor.js';
import { forgetProject, rememberProject, renderRecentList } from './storage.js';
import { reloadPreview } from './preview-frame.js';
import { virtualServerUrl } from './virtual-server.js';

export { folderNameFromPath };

const emptyFolderLead = '빈 프로젝트 폴더에 index.html 파일을 만들까요?';
const nativeDialogTitle = 'index.html이 들어 있는 프로젝트 폴더를 선택하세요';

export function isDesktopHost() {
  return Boolean(window.__TOLAMI_HOST__ || window.tolamiHost);
}

// The host's client modules are bundled as separate chunks and fetched only on first use,
// so the browser road never loads them.
const hostModules = import.meta.glob(['./host/bridge-core.js', './host/bridge-dialog.js']);

async function importHostModule(path) {
  const load = hostModules[path];
  if (!load) throw new Error(`host client module missing: ${path}`);
  return load();
}

// Resolves to { invoke, open }: invoke(command, args) resolves to the command's result or
// rejects with its Korean error text; open(options) shows the host's file dialog.
export async function loadHostClients() {
  const [core, dialog] = await Promise.all([
    importHostModule('./host/bridge-core.js'),
    importHostModule('./host/bridge-dialog.js'),
  ]);
  return { invoke: core.invoke, open: dialog.open };
}

// Resolves to { path, name } or null when the dialog was cancelled.
export async function pickNativeFolder(title) {
  const { open } = await loadHostClients();
  const answer = await open({ directory: true, multiple: false, title });
  const path = Array.isArray(answer) ? answer[0] : answer;
  if (!path) return null;
  return { path, name: folderNameFromPath(path) };
}

export function confirmFileCreation(names, lead) {
  if (names.length === 0) return false;
  const lines = names.map((name) => {
    const starter = starterContents.get(name);
    return `- ${name}${starter ? '' : ' (빈 파일)'}`;
  });
  const text = [
    lead,
    '',
    '생성될 파일:',
    ...lines,
    '',
    '확인을 누르면 현재 프로젝트 폴더 안에 위 파일이 만들어집니다.',
  ].join('\n');
  return confirm(text);
}

export function isLinkedProject() {
  if (state.projectMode === 'folder') return Boolean(state.folderHandle);
  if (state.projectMode === 'nativeFolder') return state.nativeFolderPath !== '';
  return false;
}

export function resetEditState() {
  state.editingEnabled = false;
  state.hasUnsavedChanges = false;
  showEditLock(true);
  updateSaveButton();
  setSaveStatus();
}

function buildFolderModal() {
  const overlay = document.createElement('div');
  overlay.className = 'modal-overlay';
  overlay.innerHTML = `
    <div class="modal-box">
      <h2>프로젝트 폴더 선택</h2>
      <p>웹 프로젝트 폴더를 선택해 주세요. 폴더가 비어 있으면 내용 없는 <b>index.html</b> 파일 하나부터 시작할 수 있습니다.</p>
      <div class="modal-steps">
        <div class="m-step"><span class="step-number">1</span>컴퓨터에 새 폴더 만들기</div>
        <div class="m-step"><span class="step-number">2</span>비어 있어도 괜찮아요</div>
        <div class="m-step"><span class="step-number">3</span>선택하면 index.html 준비</div>
      </div>
      <button id="modal-confirm" class="btn btn-primary" type="button">프로젝트 폴더 선택</button>
    </div>`;
  return overlay;
}

// The home card's handler. The returned promise settles when the chosen road has ended.
export function openProjectFolder() {
  if (!state.directoryPickerAvailable && !isDesktopHost()) {
    alert('이 기기/브라우저는 폴더 직접 연동을 지원하지 않습니다. 템플릿 프로젝트로 시작해 주세요.');
    return Promise.resolve();
  }
  const overlay = buildFolderModal();
  document.body.append(overlay);
  return new Promise((resolve) => {
    overlay.querySelector('#modal-confirm').addEventListener('click', () => {
      overlay.remove();
      // The road starts inside the click, so the directory picker still has the pupil's
      // gesture behind it.
      const road = isDesktopHost() ? openNativeFolder() : openBrowserFolder();
      road
        .catch((error) => console.warn('폴더 선택 취소 또는 오류:', error))
        .finally(resolve);
    });
  });
}

async function openFirstFile() {
  const path = state.projectFiles.has('index.html')
    ? 'index.html'
    : state.projectFiles.keys().next().value;
  if (path !== undefined) await openFile(path);
}

// The empty-folder offer. With files there is nothing to ask; otherwise the pupil is asked,
// and on yes the starter files are written through `write` and the folder read again.
// Returns whether the project now has files to open (false: declined, empty list drawn).
async function offerStarterFiles(write) {
  if (state.projectFiles.size > 0) return true;
  if (!confirmFileCreation(starterFiles.map((file) => file.name), emptyFolderLead)) {
    renderFileList();
    return false;
  }
  for (const file of starterFiles) {
    await write(file);
    state.projectFiles.set(file.name, file.content);
  }
  await loadProjectFiles();
  return true;
}

async function openNativeFolder() {
  const picked = await pickNativeFolder(nativeDialogTitle);
  if (!picked) return;
  state.folderHandle = null;
  state.nativeFolderPath = picked.path;
  state.projectMode = 'nativeFolder';
  resetEditState();
  dom.projectTitle.textContent = picked.name;
  showView('workspace');
  await loadProjectFiles();
  const { invoke } = await loadHostClients();
  const opened = await offerStarterFiles((file) =>
    invoke('write_project_file', {
      folderPath: picked.path,
      filePath: file.name,
      content: file.content,
    }),
  );
  if (opened) await openFirstFile();
  reloadPreview();
  setSaveStatus();
}

async function openBrowserFolder() {
  const handle = await window.showDirectoryPicker();
  linkBrowserFolder(handle);
  resetEditState();
  dom.projectTitle.textContent = handle.name;
  showView('workspace');
  await loadProjectFiles();
  const opened = await offerStarterFiles(async (file) => {
    const fileHandle = await handle.getFileHandle(file.name, { create: true });
    await writeFileHandle(fileHandle, file.content);
  });
  if (opened) await openFirstFile();
  reloadPreview();
  await rememberProject(handle.name, handle);
}

// The workspace now works on a browser directory handle ("folder" mode).
function linkBrowserFolder(handle) {
  state.folderHandle = handle;
  state.nativeFolderPath = '';
  state.projectMode = 'folder';
}

async function hasReadWritePermission(handle) {
  const options = { mode: 'readwrite' };
  if ((await handle.queryPermission(options)) === 'granted') return true;
  return (await handle.requestPermission(options)) === 'granted';
}

// "코드 열기" on a recent-project card.
export async function openRecentProject(handle, name) {
  try {
    if (!(await hasReadWritePermission(handle))) {
      alert('컴퓨터 파일 동기화를 위해 디스크 읽기/쓰기 권한 승인이 필요합니다.');
      return;
    }
    linkBrowserFolder(handle);
    resetEditState();
    dom.projectTitle.textContent = name;
    showView('workspace');
    await loadProjectFiles();
    await openFirstFile();
    reloadPreview();
    await rememberProject(name, handle);
  } catch (error) {
    console.error('최근 폴더 복구 실패:', error);
    alert('이전 프로젝트 폴더를 열 수 없습니다. 컴퓨터에서 폴더가 이동되었거나 삭제되었는지 확인해 보세요.');
    await forgetProject(name);
    await renderRecentList();
  }
}

// "미리보기 새 창" on a recent-project card: runs the project without leaving the home view.
export async function runRecentProject(handle, name) {
  try {
    if (!(await hasReadWritePermission(handle))) {
      alert('로컬 서버 구동을 위해 디스크 읽기 권한 승인이 필요합니다.');
      return;
    }
    linkBrowserFolder(handle);
    await loadProjectFiles();
    if (!state.projectFiles.has('index.html')) {
      alert('선택한 폴더 안에 index.html 파일이 존재하지 않아 데모를 실행할 수 없습니다.');
      return;
    }
    await rememberProject(name, handle);
    window.open(virtualServerUrl('index.html'), '_blank');
    console.log(`[Direct Run] "${name}" 프로젝트 로컬 서버 데모 즉시 실행 완료.`);
    await renderRecentList();
  } catch (error) {
    console.error('데모 즉시 실행 오류:', error);
    alert('데모를 즉시 실행할 수 없습니다. 폴더가 삭제되었거나 손상되었는지 확인해 보세요.');
  }
}

// Handler of btn-back-home. Nothing is saved on the way.
export function goBackHome() {
  if (
    state.hasUnsavedChanges &&
    !confirm('저장되지 않은 변경 사항이 있습니다. 저장하지 않고 프로젝트 관리실로 돌아가시겠습니까?')
  ) {
    return;
  }
  showView('home');
}
