// Browser storage: the recent-project list of the home view and the three backup slots of
// each project, both in the browser's own database. Nothing here ever reaches a server.

import { state } from './state.js';
import { dom } from './dom.js';
import { folderNameFromPath, pageExtension, sortFilePaths } from './file-rules.js';
import { isLinkedProject, openRecentProject, runRecentProject } from './project-opening.js';
import { loadProjectFiles } from './file-list.js';
import { selectFileAfterChange, writeFileAtPath } from './file-operations.js';
import {
  disposeEditorModels,
  forgetUnsavedEdits,
  saveCurrentFile,
  savedOrUnsavedStatus,
} from './editor.js';
import { reloadPreview } from './preview-frame.js';

const databaseName = 'TolamiSchoolDB';
const databaseVersion = 2;
const projectStore = 'projects';
const backupStore = 'backups';

const cardPalette = ['#0284c7', '#ea580c', '#0d9488', '#8b5cf6', '#db2777'];
const backupTextExtensions = new Set(['html', 'htm', 'css', 'js', 'mjs', 'json', 'txt', 'md']);

// The open connection, or null when opening failed; every store operation then gives its
// empty result.
let projectDatabase = null;

export function openDatabase() {
  return new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open(databaseName, databaseVersion);
    } catch (error) {
      warnDatabaseUnavailable(error);
      resolve();
      return;
    }
    request.onupgradeneeded = () => {
      const database = request.result;
      for (const name of [projectStore, backupStore]) {
        if (!database.objectStoreNames.contains(name)) {
          database.createObjectStore(name, { keyPath: 'id' });
        }
      }
    };
    request.onsuccess = () => {
      projectDatabase = request.result;
      resolve();
    };
    request.onerror = () => {
      warnDatabaseUnavailable(request.error);
      resolve();
    };
  });
}

function warnDatabaseUnavailable(error) {
  console.warn('IndexedDB를 열지 못했습니다. 최근 항목 기능이 작동하지 않습니다.', error ?? '');
}

// Issues the write and returns at once: callers never wait for the transaction, and a list
// read issued afterwards is ordered after it by the database itself.
export function rememberProject(name, handle) {
  if (!projectDatabase) return;
  try {
    const transaction = projectDatabase.transaction(projectStore, 'readwrite');
    transaction.objectStore(projectStore).put({ id: name, name, handle, updatedAt: Date.now() });
    transaction.onerror = (event) => event.preventDefault();
  } catch {
    // A failed remember only costs the pupil a card.
  }
}

export function listRecentProjects() {
  if (!projectDatabase) return Promise.resolve([]);
  return new Promise((resolve) => {
    try {
      const request = projectDatabase
        .transaction(projectStore, 'readonly')
        .objectStore(projectStore)
        .getAll();
      request.onsuccess = () =>
        resolve([...request.result].sort((a, b) => b.updatedAt - a.updatedAt));
      request.onerror = () => resolve([]);
    } catch {
      resolve([]);
    }
  });
}

export function forgetProject(id) {
  if (!projectDatabase) return Promise.resolve();
  return new Promise((resolve) => {
    try {
      const transaction = projectDatabase.transaction(projectStore, 'readwrite');
      transaction.objectStore(projectStore).delete(id);
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => resolve();
      transaction.onabort = () => resolve();
    } catch {
      resolve();
    }
  });
}

export function putBackup(record) {
  if (!projectDatabase) return Promise.reject(new Error('백업 저장소를 열 수 없습니다.'));
  return new Promise((resolve, reject) => {
    try {
      const request = projectDatabase
        .transaction(backupStore, 'readwrite')
        .objectStore(backupStore)
        .put(record);
      request.onsuccess = () => resolve();
      request.onerror = () => reject(request.error ?? new Error('백업 저장 실패'));
    } catch (error) {
      reject(error);
    }
  });
}

export function getBackup(projectKey, slot) {
  if (!projectDatabase) return Promise.resolve(null);
  return new Promise((resolve) => {
    try {
      const request = projectDatabase
        .transaction(backupStore, 'readonly')
        .objectStore(backupStore)
        .get(`${projectKey}:slot:${slot}`);
      request.onsuccess = () => resolve(request.result ?? null);
      request.onerror = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

// ---- recent-project list ----

export async function renderRecentList() {
  const records = await listRecentProjects();
  if (records.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'empty-recent';
    empty.textContent =
      '이전에 작업한 프로젝트가 아직 없어요. 아래 버튼이나 템플릿으로 첫 프로젝트를 만들어 보세요!';
    dom.recentList.replaceChildren(empty);
    return;
  }
  dom.recentList.replaceChildren(...records.map(buildProjectCard));
}

function cardColor(name) {
  const code = name.length > 0 ? name.charCodeAt(0) : 0;
  return cardPalette[code % cardPalette.length];
}

function makeElement(tag, className, text) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function buildProjectCard(record) {
  const card = makeElement('div', 'project-card');

  const header = makeElement('div', 'project-card-header');
  const icon = makeElement('span', 'folder-icon', 'DIR');
  icon.style.backgroundColor = cardColor(record.name);
  const title = makeElement('span', 'project-card-title', record.name);
  title.title = record.name;
  header.append(icon, title);

  const meta = makeElement(
    'div',
    'project-card-meta',
    `최종 작업: ${new Date(record.updatedAt).toLocaleDateString()}`,
  );

  const actions = makeElement('div', 'project-card-actions');
  const run = makeElement('button', 'btn btn-sm btn-run', '미리보기 새 창');
  run.type = 'button';
  run.addEventListener('click', () => runRecentProject(record.handle, record.name));
  const open = makeElement('button', 'btn btn-sm btn-open', '코드 열기');
  open.type = 'button';
  open.addEventListener('click', () => openRecentProject(record.handle, record.name));
  const remove = makeElement('button', 'btn btn-sm btn-delete', '목록 삭제');
  remove.type = 'button';
  remove.title = '목록에서 제거';
  remove.addEventListener('click', async (event) => {
    event.stopPropagation();
    const question = `"${record.name}" 프로젝트를 대시보드 목록에서 제거할까요? (실제 컴퓨터 폴더는 삭제되지 않습니다)`;
    if (!confirm(question)) return;
    await forgetProject(record.id);
    await renderRecentList();
  });
  actions.append(run, open, remove);

  card.append(header, meta, actions);
  return card;
}

// ---- backups ----

export function backupProjectKey() {
  if (state.projectMode === 'nativeFolder' && state.nativeFolderPath) {
    return `native:${state.nativeFolderPath}`;
  }
  if (state.projectMode === 'folder' && state.folderHandle) {
    return `folder:${state.folderHandle.name}`;
  }
  return '';
}

export function backupProjectName() {
  if (state.nativeFolderPath) return folderNameFromPath(state.nativeFolderPath);
  if (state.folderHandle?.name) return state.folderHandle.name;
  return dom.projectTitle.textContent || '프로젝트';
}

// Text files only, in the file list's order: path -> text.
export function collectBackupFiles() {
  const files = {};
  for (const path of sortFilePaths(state.projectFiles.keys())) {
    const content = state.projectFiles.get(path);
    if (typeof content === 'string' && backupTextExtensions.has(pageExtension(path))) {
      files[path] = content;
    }
  }
  return files;
}

export function setBackupStatus(text) {
  dom.backupStatus.textContent = text;
}

function formatBackupTime(time) {
  return new Date(time).toLocaleString('ko-KR', { dateStyle: 'short', timeStyle: 'short' });
}

export async function saveBackup() {
  if (!isLinkedProject()) {
    alert('작업 백업은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.');
    return;
  }
  if (state.hasUnsavedChanges) {
    if (!confirm('저장되지 않은 변경 사항이 있습니다. 먼저 컴퓨터 파일에 저장한 뒤 백업할까요?')) {
      return;
    }
    await saveCurrentFile();
    // Only the current file is saved here; edits in other files go into the backup from
    // memory, so they alone must not stop it.
    if (state.unsavedFiles.has(state.currentFile)) {
      alert('저장이 끝나지 않아 백업을 멈췄습니다. 먼저 저장 상태를 확인해 주세요.');
      return;
    }
  }

  const slot = dom.backupSlotSelect.value;
  const projectKey = backupProjectKey();
  const files = collectBackupFiles();
  const count = Object.keys(files).length;
  if (count === 0) {
    alert('백업할 텍스트 파일이 없습니다.');
    return;
  }
  const record = {
    id: `${projectKey}:slot:${slot}`,
    projectKey,
    slot,
    projectName: backupProjectName(),
    savedAt: Date.now(),
    files,
  };
  try {
    await putBackup(record);
    setBackupStatus(
      `슬롯 ${slot}에 ${count}개 텍스트 파일 백업 완료 (${formatBackupTime(record.savedAt)})`,
    );
  } catch (error) {
    console.error('백업 저장 실패:', error);
    alert('백업을 저장하지 못했습니다. 브라우저 저장소 상태를 확인해 주세요.');
  }
}

export async function restoreBackup() {
  if (!isLinkedProject()) {
    alert('되돌리기는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.');
    return;
  }
  const slot = dom.backupSlotSelect.value;
  const record = await getBackup(backupProjectKey(), slot);
  if (!record) {
    alert(`슬롯 ${slot}에 저장된 백업이 없습니다.`);
    return;
  }
  const files = record.files ?? {};
  const names = sortFilePaths(Object.keys(files));
  if (names.length === 0) {
    alert(`슬롯 ${slot} 백업에 복원할 파일이 없습니다.`);
    return;
  }
  const question = [
    `슬롯 ${slot} 백업으로 되돌릴까요?`,
    '',
    `저장 시각: ${formatBackupTime(record.savedAt)}`,
    '복원 파일:',
    ...names.map((name) => `- ${name}`),
    '',
    '현재 폴더의 같은 이름 파일은 백업 내용으로 덮어씁니다. 백업 이후 새로 만든 파일은 자동 삭제하지 않습니다.',
  ].join('\n');
  if (!confirm(question)) return;

  try {
    for (const name of names) {
      await writeFileAtPath(name, files[name]);
    }
    for (const name of names) state.projectFiles.set(name, files[name]);
    disposeEditorModels();
    // The restored files now match the folder; unsaved edits of other files keep their marks
    // and survive the reload.
    forgetUnsavedEdits(names);
    await loadProjectFiles();
    await selectFileAfterChange(state.currentFile || 'index.html');
    reloadPreview();
    savedOrUnsavedStatus();
    setBackupStatus(`슬롯 ${slot} 백업 복원 완료 (${names.length}개 파일)`);
  } catch (error) {
    console.error('백업 복원 실패:', error);
    alert('백업을 복원하지 못했습니다. 폴더 권한이나 파일 이름을 확인해 주세요.');
  }
}
