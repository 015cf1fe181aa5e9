// Opening a project and leaving it: the folder modal with its desktop road (host dialog)
// and browser road (directory picker), the empty-folder offer, the recent-project cards'
// open, run and forget, and the way back home.

import { state, starterFiles, starterContents } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { folderNameFromPath } from '../base/file-rules.js';
import { closeProjectFolder, isBroughtBackByHost, isDesktopHost, pickNativeFolder, releaseMemory } from '../services/host.js';
import {
  hasReadWritePermission,
  linkBrowserFolder,
  linkDesktopFolder,
  linkUploadedFolder,
  loadProjectFiles,
  projectKey,
  unlinkFolder,
  uploadedFolderFrom,
  writeFileAtPath,
} from '../services/project-folder.js';
import { deleteDraft, forgetProject, listDrafts, rememberProject } from '../services/database.js';
import { writeDrafts } from '../services/drafts.js';
import { rememberOpenedTexts } from '../services/save-history.js';
import { markOpenProject, openFileMark, openProjectMark } from '../services/marks.js';
import { virtualServerUrl } from '../services/virtual-server.js';
import { disposeEditorModels, preloadEditor, stopLanguageWorkers } from '../panels/editor.js';
import { renderFileList } from '../panels/file-list.js';
import { showFolderModal } from '../panels/folder-modal.js';
import { renderRecentList, showHomeView, showWorkspaceView } from '../panels/home-view.js';
import { emptyPreview, reloadPreview } from '../panels/preview-frame.js';
import { setSaveStatus, showUploadedFolderNotice, updateSaveButton } from '../panels/save-status.js';
import { openFile, resetEditState } from './editing.js';
import { describeChosenSlot, showBackupSlots } from './backups.js';

// Asks before files are created: one line per name, marked when it starts empty.
export function confirmFileCreation(names, lead) {
  if (names.length === 0) return false;
  const lines = names.map((name) => messages.fileCreationLine(name, Boolean(starterContents.get(name))));
  return confirm(messages.fileCreationQuestion(lead, lines));
}

// The home card's handler. The returned promise settles when the chosen road has ended.
export function openProjectFolder() {
  if (!state.directoryPickerAvailable && !isDesktopHost()) {
    return openUploadedFolder().catch((error) => console.warn('폴더 올리기 취소 또는 오류:', error));
  }
  return new Promise((resolve) => {
    showFolderModal(() => {
      const road = isDesktopHost() ? openDesktopFolder() : openBrowserFolder();
      road.catch((error) => console.warn('폴더 선택 취소 또는 오류:', error)).finally(resolve);
    }, resolve);
  });
}

// The editor is made while the pupil is in the folder chooser, which a pupil needs seconds
// for. A chooser answered sooner than this leaves the page's thread to the opening (the
// editor is then made after the list, when the first file is shown).
const editorPreloadDelayMs = 300;

function preloadEditorWhileChoosing(choosing) {
  const timer = setTimeout(preloadEditor, editorPreloadDelayMs);
  return choosing.finally(() => clearTimeout(timer));
}

async function openFirstFile(preferred = 'index.html') {
  const first = state.projectFiles.has('index.html') ? 'index.html' : state.projectFiles.keys().next().value;
  const path = state.projectFiles.has(preferred) ? preferred : first;
  if (path !== undefined) await openFile(path);
}

// The empty-folder offer. With files there is nothing to ask; otherwise the pupil is asked,
// and on yes the starter files are written and the folder read again. Returns whether the
// project now has files to open (false: declined, empty list drawn).
async function offerStarterFiles() {
  if (state.projectFiles.size > 0) return true;
  if (!confirmFileCreation(starterFiles.map((file) => file.name), messages.emptyFolderLead)) {
    renderFileList();
    return false;
  }
  for (const file of starterFiles) {
    await writeFileAtPath(file.name, file.content);
    state.projectFiles.set(file.name, file.content);
  }
  await loadProjectFiles();
  return true;
}

// Shows the freshly linked project in the workspace, read from its folder. Resolves to the
// project's drafts, which the database reads meanwhile.
async function enterWorkspace(title) {
  resetEditState();
  dom.projectTitle.textContent = title;
  showWorkspaceView();
  showBackupSlots();
  describeChosenSlot();
  const drafts = listDrafts(projectKey());
  await loadProjectFiles();
  rememberOpenedTexts(projectKey(), state.projectFiles);
  return drafts;
}

// The end of an opening on the desktop road: the preview runs the project, the badge tells
// whether edits came back from drafts, and the window collects what reading the folder left
// (the bundle, as big as the project).
function finishDesktopOpening() {
  reloadPreview();
  setSaveStatus(state.hasUnsavedChanges ? 'unsaved' : undefined);
  releaseMemory();
}

async function openDesktopFolder() {
  const picked = await preloadEditorWhileChoosing(pickNativeFolder(messages.projectFolderDialogTitle));
  if (!picked) return;
  linkDesktopFolder(picked.path);
  markOpenProject(picked.path);
  const drafts = await enterWorkspace(picked.name);
  if (await offerStarterFiles()) {
    await offerDrafts(drafts);
    await openFirstFile();
  }
  finishDesktopOpening();
}

// A browser without the folder chooser: the pupil uploads the folder instead. Its files are
// worked on in memory; edits stay unsaved (and so in drafts) and leave as the ZIP download.
async function openUploadedFolder() {
  const chosen = await chooseFolderToUpload();
  if (!chosen) return;
  const uploaded = uploadedFolderFrom(chosen);
  if (!uploaded) {
    alert(messages.uploadedFolderEmpty);
    return;
  }
  linkUploadedFolder(uploaded);
  const drafts = await enterWorkspace(uploaded.name);
  showUploadedFolderNotice();
  if (await offerStarterFiles()) {
    await offerDrafts(drafts);
    await openFirstFile();
  }
  reloadPreview();
  setSaveStatus();
}

// Resolves to the files of the folder the pupil picked, or null when the chooser was closed.
function chooseFolderToUpload() {
  const input = dom.folderUploadInput;
  input.value = '';
  return new Promise((resolve) => {
    const done = (files) => {
      input.removeEventListener('change', onChange);
      input.removeEventListener('cancel', onCancel);
      resolve(files);
    };
    const onChange = () => done(input.files?.length ? [...input.files] : null);
    const onCancel = () => done(null);
    input.addEventListener('change', onChange);
    input.addEventListener('cancel', onCancel);
    input.click();
  });
}

async function openBrowserFolder() {
  const handle = await preloadEditorWhileChoosing(window.showDirectoryPicker());
  linkBrowserFolder(handle);
  const drafts = await enterWorkspace(handle.name);
  if (await offerStarterFiles()) {
    await offerDrafts(drafts);
    await openFirstFile();
  }
  reloadPreview();
  await rememberProject(handle.name, handle);
}

// The drafts left by an earlier run (`stored`, as the database lists them) that the folder
// does not have, once the files are loaded and before a file opens: asked once whether to
// bring them back as unsaved edits (without asking after the window's own recovery). A
// draft equal to the file is dropped; one whose file is gone or held as bytes is left.
async function offerDrafts(stored, { ask = true } = {}) {
  const key = projectKey();
  const drafts = [];
  for (const draft of stored) {
    const disk = state.projectFiles.get(draft.path);
    // A file edited since the project opened holds newer text than any draft.
    if (typeof disk !== 'string' || state.unsavedFiles.has(draft.path)) continue;
    if (disk === draft.text) deleteDraft(key, draft.path);
    else drafts.push(draft);
  }
  if (drafts.length === 0) return;
  if (ask && !confirm(messages.draftsQuestion(drafts.length))) {
    for (const draft of drafts) deleteDraft(key, draft.path);
    return;
  }
  for (const { path, text } of drafts) {
    state.projectFiles.set(path, text);
    state.unsavedFiles.add(path);
  }
  updateSaveButton();
  renderFileList();
  setSaveStatus('unsaved');
}

// After the window's own recovery (the host reloads the page with "?recovered" once a hung
// or crashed page process is gone) the desktop project that was open opens again, with its
// drafts as unsaved edits, without a question.
export async function reopenAfterRecovery() {
  const path = openProjectMark();
  if (!path || !isBroughtBackByHost()) return;
  linkDesktopFolder(path);
  await offerDrafts(await enterWorkspace(folderNameFromPath(path)), { ask: false });
  // The file the pupil was working on when the page hung.
  await openFirstFile(openFileMark());
  finishDesktopOpening();
}

// "코드 열기" on a recent-project card.
export async function openRecentProject({ handle, name }) {
  try {
    if (!(await hasReadWritePermission(handle))) {
      alert(messages.recentNeedsReadWrite);
      return;
    }
    linkBrowserFolder(handle);
    await offerDrafts(await enterWorkspace(name));
    await openFirstFile();
    reloadPreview();
    await rememberProject(name, handle);
  } catch (error) {
    console.error('최근 폴더 복구 실패:', error);
    alert(messages.recentCannotOpen);
    await forgetProject(name);
    await renderRecentList();
  }
}

// "미리보기 새 창" on a recent-project card: runs the project without leaving the home view.
export async function runRecentProject({ handle, name }) {
  try {
    if (!(await hasReadWritePermission(handle))) {
      alert(messages.recentRunNeedsRead);
      return;
    }
    linkBrowserFolder(handle);
    await loadProjectFiles();
    if (!state.projectFiles.has('index.html')) {
      alert(messages.recentRunNeedsIndex);
      return;
    }
    await rememberProject(name, handle);
    window.open(virtualServerUrl('index.html'), '_blank', 'noopener');
    console.log(`[Direct Run] "${name}" 프로젝트 로컬 서버 데모 즉시 실행 완료.`);
    await renderRecentList();
  } catch (error) {
    console.error('데모 즉시 실행 오류:', error);
    alert(messages.recentRunFailed);
  }
}

// "목록 삭제" on a recent-project card. The folder itself is not touched.
export async function forgetRecentProject({ id, name }) {
  if (!confirm(messages.recentForgetQuestion(name))) return;
  await forgetProject(id);
  await renderRecentList();
}

// Handler of btn-back-home. Nothing is saved on the way.
export function goBackHome() {
  if (state.hasUnsavedChanges && !confirm(messages.leaveWithUnsaved)) return;
  // Leaving does not save, but the drafts keep every edit for the next opening.
  writeDrafts();
  markOpenProject('');
  showHomeView();
  renderRecentList().catch((error) => console.error(error));
  emptyPreview();
  disposeEditorModels();
  stopLanguageWorkers();
  unlinkFolder();
  if (isDesktopHost()) closeProjectFolder().catch((error) => console.error(error));
  state.projectFiles = new Map();
  state.currentFile = null;
  releaseMemory({ again: true });
}
