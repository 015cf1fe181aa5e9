// The page and its views: start-up, switching between the home view and the workspace,
// the help modal, the three column toggles, the leave warning and dropped files.

import { state } from './state.js';
import { dom } from './dom.js';
import { isDesktopHost, openProjectFolder, goBackHome } from './project-opening.js';
import { openDatabase, renderRecentList, saveBackup, restoreBackup } from './storage.js';
import { registerVirtualServer } from './virtual-server.js';
import {
  applyPreviewSize,
  applyPreviewPreset,
  onPreviewSwitchChange,
  openPreviewWindow,
  reloadPreview,
  runHeaderFallback,
  startPreviewResize,
} from './preview-frame.js';
import {
  disposeEditorModels,
  redoEditor,
  saveCurrentFile,
  toggleEditLock,
  undoEditor,
} from './editor.js';
import {
  createProjectFile,
  deleteCurrentFile,
  promptNewFile,
  renameCurrentFile,
} from './file-operations.js';
import {
  launcherPickAndRun,
  launcherReopen,
  launcherStop,
  runInBrowser,
  setLauncherStatus,
} from './desktop-launcher.js';
import { exportProject } from './zip-export.js';
import { clearConsole, copyConsole } from './console-panel.js';

const leaveWarningText = '수정된 코드가 아직 저장되지 않았습니다. 정말 나갈까요?';
const dropAdviceText =
  '파일을 개별로 불러오려면 상단의 [새 프로젝트 폴더 연결]을 통해 폴더 자체를 열어 실습하는 편이 좋습니다!';

let started = false;

// Runs one start-up step; a step that fails is reported and start-up goes on, so one
// broken feature never leaves the pupil with a dead page.
async function runStartStep(name, step) {
  try {
    await step();
  } catch (error) {
    console.error(`start-up step ${name} failed:`, error);
  }
}

export async function startPage() {
  if (started) return;
  started = true;
  await runStartStep('openDatabase', openDatabase);
  await runStartStep('registerVirtualServer', registerVirtualServer);
  await runStartStep('renderRecentList', renderRecentList);
  await runStartStep('applyPreviewSize', applyPreviewSize);
  if (isDesktopHost()) {
    await runStartStep('desktop launcher', prepareDesktopLauncher);
  }
  attachEventHandlers();
  // Tests and the desktop harness wait for this mark rather than for the load event.
  document.documentElement.dataset.pageReady = 'true';
}

function prepareDesktopLauncher() {
  dom.openBrowser.classList.remove('hidden');
  dom.headerRun.textContent = '브라우저로 열기';
  setLauncherStatus('프로젝트 폴더를 선택하면 localhost 서버가 열립니다.', '');
  dom.nativePickFolder.addEventListener('click', launcherPickAndRun);
  dom.nativeOpenBrowser.addEventListener('click', launcherReopen);
  dom.nativeStopServer.addEventListener('click', launcherStop);
}

function attachEventHandlers() {
  dom.helpButton.addEventListener('click', openHelp);
  for (const closer of dom.helpModal.querySelectorAll('[data-close-help]')) {
    closer.addEventListener('click', closeHelp);
  }
  dom.helpModal.addEventListener('click', (event) => {
    if (event.target === dom.helpModal) closeHelp();
  });
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !dom.helpModal.classList.contains('hidden')) closeHelp();
  });

  dom.openFolderCard.addEventListener('click', () => openProjectFolder());
  dom.backHome.addEventListener('click', goBackHome);

  dom.toggleEdit.addEventListener('click', toggleEditLock);
  dom.editorUndo.addEventListener('click', undoEditor);
  dom.editorRedo.addEventListener('click', redoEditor);
  dom.saveFile.addEventListener('click', () => saveCurrentFile());

  dom.toggleSidebar.addEventListener('click', toggleSidebar);
  dom.togglePreview.addEventListener('click', togglePreviewColumn);
  dom.toggleEditorView.addEventListener('click', toggleEditorView);

  dom.headerRun.addEventListener('click', runFromHeader);

  dom.addIndexFile.addEventListener('click', () => createProjectFile('index.html'));
  dom.addStyleFile.addEventListener('click', () => createProjectFile('style.css'));
  dom.addScriptFile.addEventListener('click', () => createProjectFile('script.js'));
  dom.newFile.addEventListener('click', () => promptNewFile());
  dom.renameFile.addEventListener('click', () => renameCurrentFile());
  dom.deleteFile.addEventListener('click', () => deleteCurrentFile());

  dom.saveBackup.addEventListener('click', () => saveBackup());
  dom.restoreBackup.addEventListener('click', () => restoreBackup());
  dom.downloadZip.addEventListener('click', () => exportProject());

  dom.serverToggle.addEventListener('change', onPreviewSwitchChange);
  dom.refreshPreview.addEventListener('click', () => reloadPreview());
  dom.previewWidthRange.addEventListener('input', () => applyPreviewSize());
  dom.previewHeightRange.addEventListener('input', () => applyPreviewSize());
  dom.previewPresetMobile.addEventListener('click', () => applyPreviewPreset('mobile'));
  dom.previewPresetTablet.addEventListener('click', () => applyPreviewPreset('tablet'));
  dom.previewPresetWeb.addEventListener('click', () => applyPreviewPreset('web'));
  dom.previewResizeHandle.addEventListener('pointerdown', startPreviewResize);
  dom.openTab.addEventListener('click', () => openPreviewWindow());
  dom.openBrowser.addEventListener('click', () => runInBrowser());

  dom.clearConsole.addEventListener('click', () => clearConsole());
  dom.copyConsole.addEventListener('click', () => copyConsole());

  window.addEventListener('beforeunload', warnBeforeLeaving);
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', handleDrop);
}

export function showView(view) {
  if (view === 'home') {
    dom.homeView.classList.remove('hidden');
    dom.workspaceView.classList.add('hidden');
    renderRecentList().catch((error) => console.error(error));
    disposeEditorModels();
    state.folderHandle = null;
    state.nativeFolderPath = '';
    state.projectFiles = new Map();
    state.currentFile = null;
    return;
  }
  dom.homeView.classList.add('hidden');
  dom.workspaceView.classList.remove('hidden');
}

export function openHelp() {
  dom.helpModal.classList.remove('hidden');
}

export function closeHelp() {
  dom.helpModal.classList.add('hidden');
}

async function runFromHeader() {
  if (await runInBrowser()) return;
  runHeaderFallback();
}

// Shared by the sidebar and the right column: the class is the state.
function toggleColumn(column, button, openText, closedText) {
  const open = column.classList.contains('collapsed');
  column.classList.toggle('collapsed', !open);
  button.textContent = open ? openText : closedText;
  button.setAttribute('aria-expanded', open ? 'true' : 'false');
}

function toggleSidebar() {
  toggleColumn(dom.sidebarPanel, dom.toggleSidebar, '왼쪽 메뉴 접기', '왼쪽 메뉴 펴기');
}

function togglePreviewColumn() {
  toggleColumn(dom.rightPanel, dom.togglePreview, '미리보기 접기', '미리보기 펴기');
}

let editorVisible = true;

function toggleEditorView() {
  editorVisible = !editorVisible;
  dom.editorPanel.classList.toggle('collapsed', !editorVisible);
  dom.toggleEditorView.textContent = editorVisible ? '에디터 숨기기' : '에디터 보이기';
}

function warnBeforeLeaving(event) {
  if (!state.hasUnsavedChanges) return undefined;
  event.preventDefault();
  event.returnValue = leaveWarningText;
  return leaveWarningText;
}

function handleDrop(event) {
  event.preventDefault();
  if ((event.dataTransfer?.files?.length ?? 0) > 0) alert(dropAdviceText);
}
