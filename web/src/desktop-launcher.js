// Desktop launcher: inside the desktop host the open folder is served by the host's local
// preview server and shown in the computer's own browser. Also the hidden launcher panel of
// the home view, whose status line and address field are the page's memory of the last
// server.

import { state, starterFiles } from './state.js';
import { dom } from './dom.js';
import {
  confirmFileCreation,
  folderNameFromPath,
  isDesktopHost,
  loadHostClients,
  pickNativeFolder,
} from './project-opening.js';
import { reloadPreview } from './preview-frame.js';

const missingIndexLead =
  '선택한 폴더에 index.html이 없습니다. localhost로 열 수 있도록 index.html 파일을 만들까요?';
const pickFolderHint = '프로젝트 폴더를 선택하면 localhost 서버가 열립니다.';
const launcherDialogTitle = 'index.html이 들어 있는 프로젝트 폴더를 선택하세요';

// Failures arrive as the host's Korean error text (a string) or as an Error.
function failureText(error) {
  return typeof error === 'string' ? error : (error?.message ?? String(error));
}

function serverRunningText(result) {
  return `서버 실행 중: ${result.folderName} - 새 브라우저 창을 열었습니다.`;
}

// True when the folder has, or now has, index.html at its top level. Does not reload the
// project files: the workspace shows a created file only after its next load.
export async function ensureIndexHtml(folderPath) {
  const { invoke } = await loadHostClients();
  const listed = await invoke('list_project_files', { folderPath });
  const names = new Set((listed ?? []).map((file) => file.path));
  if (names.has('index.html')) return true;
  const missing = starterFiles.filter((file) => !names.has(file.name));
  if (!confirmFileCreation(missing.map((file) => file.name), missingIndexLead)) return false;
  for (const file of missing) {
    await invoke('write_project_file', { folderPath, filePath: file.name, content: file.content });
  }
  return true;
}

// Resolves to { url, port, folderName }. The host stops any server still running and opens
// the system browser at the new address before it answers.
export async function startNativeServer(folderPath) {
  const { invoke } = await loadHostClients();
  return invoke('start_project_server', { folderPath });
}

export async function pickAndStartServer(title) {
  const picked = await pickNativeFolder(title);
  if (!picked) return null;
  if (!(await ensureIndexHtml(picked.path))) return null;
  return startNativeServer(picked.path);
}

function projectDisplayName() {
  if (state.nativeFolderPath) return folderNameFromPath(state.nativeFolderPath);
  if (state.folderHandle?.name) return state.folderHandle.name;
  return dom.projectTitle.textContent || '현재 프로젝트';
}

function lastServerAddress() {
  return dom.nativeServerUrl.value;
}

function setPreviewAddress(text) {
  dom.previewAddress.value = text;
}

// False outside the desktop host (nothing done); true inside it, whatever happened, so that
// the header button never falls back to the in-page window there.
export async function runInBrowser() {
  if (!isDesktopHost()) return false;
  const name = projectDisplayName();
  const preparing = () => {
    setPreviewAddress('localhost 서버 준비 중...');
    setLauncherStatus(`${name} 프로젝트의 localhost 서버를 준비하고 있습니다...`);
  };
  try {
    if (!state.nativeFolderPath) {
      const title = `"${name}" 폴더를 선택하면 실제 localhost로 브라우저에서 엽니다`;
      preparing();
      const picked = await pickNativeFolder(title);
      if (!picked) {
        reloadPreview();
        setLauncherStatus(pickFolderHint);
        return true;
      }
      state.nativeFolderPath = picked.path;
    } else {
      preparing();
    }
    const folderPath = state.nativeFolderPath;
    if (!(await ensureIndexHtml(folderPath))) {
      reloadPreview();
      setLauncherStatus('index.html이 있어야 localhost 서버를 열 수 있습니다.', lastServerAddress());
      return true;
    }
    const result = await startNativeServer(folderPath);
    setPreviewAddress(result.url);
    setLauncherStatus(serverRunningText(result), result.url);
  } catch (error) {
    const text = `브라우저 열기 실패: ${failureText(error)}`;
    setPreviewAddress(text);
    setLauncherStatus(text, lastServerAddress());
  }
  return true;
}

export function setLauncherStatus(text, address = '') {
  dom.nativeServerStatus.textContent = text;
  dom.nativeServerUrl.value = address;
  const noAddress = address === '';
  dom.nativeServerUrl.classList.toggle('hidden', noAddress);
  dom.nativeOpenBrowser.disabled = noAddress;
  dom.nativeStopServer.disabled = noAddress;
}

// ---- the launcher panel's three handlers ----

export async function launcherPickAndRun() {
  setLauncherStatus('로컬 서버를 준비하고 있습니다...');
  try {
    const result = await pickAndStartServer(launcherDialogTitle);
    if (!result) {
      setLauncherStatus(pickFolderHint);
      return;
    }
    setLauncherStatus(serverRunningText(result), result.url);
  } catch (error) {
    setLauncherStatus(`실행 실패: ${failureText(error)}`, '');
  }
}

export async function launcherReopen() {
  const url = lastServerAddress();
  if (!url) return;
  try {
    const { invoke } = await loadHostClients();
    await invoke('open_project_url', { url });
    setLauncherStatus('새 브라우저 창을 다시 열었습니다.', url);
  } catch (error) {
    setLauncherStatus(`브라우저 열기 실패: ${failureText(error)}`, url);
  }
}

export async function launcherStop() {
  try {
    const { invoke } = await loadHostClients();
    await invoke('stop_project_server');
    setLauncherStatus('서버가 꺼졌습니다.', '');
  } catch (error) {
    setLauncherStatus(`서버 끄기 실패: ${failureText(error)}`, lastServerAddress());
  }
}
