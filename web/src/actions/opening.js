// Opening a project and leaving it: the folder modal with its desktop road (host dialog)
// and browser road (directory picker), without a picker the folder upload (kept in the app's
// storage, or where that keeps nothing, in memory), the empty-folder offer, the
// recent-project cards' open, run and forget, the kept projects' open, run and delete, and
// the way back home.

import { state, starterFiles, starterContents } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { folderNameFromPath } from '../base/file-rules.js';
import { keptProjectKey } from '../base/kept-projects.js';
import { newProjectFailureReason } from '../base/save-failures.js';
import { closeProjectFolder, isBroughtBackByHost, isDesktopHost, pickNativeFolder, releaseMemory } from '../services/host.js';
import {
  hasReadWritePermission,
  linkAppStorageFolder,
  linkBrowserFolder,
  linkDesktopFolder,
  linkUploadedFolder,
  loadProjectFiles,
  projectKey,
  unlinkFolder,
  uploadedFolderFrom,
  writeFileAtPath,
  writeNewProjectFile,
} from '../services/project-folder.js';
import {
  canKeepProjects,
  deleteKeptProject,
  findKeptProject,
  makeKeptProject,
  touchKeptProject,
} from '../services/app-storage.js';
import { changedLines } from '../base/history-rules.js';
import {
  askToKeepStorage,
  deleteDraft,
  forgetProject,
  forgetProjectData,
  listDrafts,
  projectRecordFor,
  rememberProject,
} from '../services/database.js';
import { checkDraftKeeping, writeDrafts } from '../services/drafts.js';
import { rememberOpenedTexts } from '../services/save-history.js';
import { markOpenProject, openFileMark, openProjectMark } from '../services/marks.js';
import { learnProjectPreviewOrigin, virtualServerUrl } from '../services/preview-origin.js';
import { disposeEditorModels, preloadEditor, stopLanguageWorkers } from '../panels/editor.js';
import { renderFileList } from '../panels/file-list.js';
import { showFolderModal } from '../panels/folder-modal.js';
import { renderRecentList, showHomeView, showWorkspaceView } from '../panels/home-view.js';
import { renderKeptProjects } from '../panels/kept-projects.js';
import { askWhichDrafts } from '../panels/drafts-offer.js';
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

export function preloadEditorWhileChoosing(choosing) {
  const timer = setTimeout(preloadEditor, editorPreloadDelayMs);
  return choosing.finally(() => clearTimeout(timer));
}

// The browser roads' end of an opening, once the files are read: the empty-folder offer, the
// drafts, then the preview runs and the first file opens. The preview does not wait for the
// editor, which on a first visit may still be fetching its own files.
async function runAndShowFirstFile(drafts) {
  const hasFiles = await offerStarterFiles();
  if (hasFiles) await offerDrafts(drafts);
  reloadPreview();
  if (hasFiles) await openFirstFile();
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
// project's drafts, which the database reads meanwhile. The browser is asked to keep the
// site's storage, which holds the project's drafts, backups and history from now on.
async function enterWorkspace(title) {
  askToKeepStorage();
  checkDraftKeeping();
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

// Links a folder the host granted and learns the preview origin of its project.
async function linkDesktopProject(path) {
  linkDesktopFolder(path);
  await learnProjectPreviewOrigin();
}

async function openDesktopFolder() {
  const picked = await preloadEditorWhileChoosing(pickNativeFolder(messages.projectFolderDialogTitle));
  if (!picked) return;
  await linkDesktopProject(picked.path);
  markOpenProject(picked.path);
  const drafts = await enterWorkspace(picked.name);
  if (await offerStarterFiles()) {
    await offerDrafts(drafts);
    await openFirstFile();
  }
  finishDesktopOpening();
}

// A browser without the folder chooser: the pupil uploads the folder instead. A copy of its
// files becomes a project kept in the app's storage, which saves reach. Where that storage
// keeps nothing the files are worked on in memory: edits stay unsaved (and so in drafts) and
// leave as the ZIP download.
async function openUploadedFolder() {
  const chosen = await chooseFolderToUpload();
  if (!chosen) return;
  const uploaded = uploadedFolderFrom(chosen);
  if (!uploaded) {
    alert(messages.uploadedFolderEmpty);
    return;
  }
  if (await canKeepProjects()) {
    try {
      await keepUploadedFolder(uploaded);
    } catch (error) {
      console.error('올린 폴더를 앱에 보관하지 못했습니다:', error);
      alert(messages.newProjectFailed(newProjectFailureReason(error, true)));
    }
    return;
  }
  linkUploadedFolder(uploaded);
  const drafts = await enterWorkspace(uploaded.name);
  showUploadedFolderNotice();
  await runAndShowFirstFile(drafts);
  setSaveStatus();
}

// The uploaded folder's files copied into a new kept project (named after the folder,
// numbered when taken), which then opens as a folder does.
async function keepUploadedFolder(uploaded) {
  const project = await makeKeptProject(uploaded.name);
  linkAppStorageFolder(project);
  for (const { path, file } of uploaded.files) await writeNewProjectFile(path, file);
  const drafts = await enterWorkspace(project.name);
  showUploadedFolderNotice(messages.uploadedFolderKept);
  await runAndShowFirstFile(drafts);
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

// The folder picked is told apart from other folders of its name by its record (found by
// asking the stored handles), which it is remembered under once it has opened.
async function openBrowserFolder() {
  const handle = await preloadEditorWhileChoosing(window.showDirectoryPicker());
  const record = await projectRecordFor(handle);
  linkBrowserFolder(handle, record.id);
  const drafts = await enterWorkspace(handle.name);
  await runAndShowFirstFile(drafts);
  await rememberProject(record);
}

// A new project (a starter, a ZIP) in the new folder made for it: `place` is
// { road: 'desktop', path } (the host made and granted the folder), { road: 'browser', handle },
// { road: 'app', project } (kept in the app's storage, where no folder can be chosen:
// app-storage.js makeKeptProject) or { road: 'uploaded', uploaded } (files in memory, where
// that storage keeps nothing either).
// `writeFiles` writes the project's files once the folder is linked; the project then opens
// as any opened folder does, on index.html.
export async function openNewProject(place, writeFiles) {
  if (place.road === 'desktop') {
    await linkDesktopProject(place.path);
    markOpenProject(place.path);
    await writeFiles();
    await offerDrafts(await enterWorkspace(folderNameFromPath(place.path)));
    await openFirstFile();
    finishDesktopOpening();
    return;
  }
  if (place.road === 'browser') {
    const record = await projectRecordFor(place.handle);
    linkBrowserFolder(place.handle, record.id);
    await writeFiles();
    await offerDrafts(await enterWorkspace(place.handle.name));
    reloadPreview();
    await openFirstFile();
    await rememberProject(record);
    return;
  }
  if (place.road === 'app') {
    linkAppStorageFolder(place.project);
    await writeFiles();
    await offerDrafts(await enterWorkspace(place.project.name));
    reloadPreview();
    await openFirstFile();
    return;
  }
  linkUploadedFolder(place.uploaded);
  const drafts = await enterWorkspace(place.uploaded.name);
  showUploadedFolderNotice();
  await offerDrafts(drafts);
  reloadPreview();
  await openFirstFile();
  setSaveStatus();
}

// The drafts left by an earlier run (`stored`, as the database lists them) that the folder
// does not have, once the files are loaded and before a file opens or the preview runs: the
// pupil sees each file with what its draft changes and picks which come back as unsaved
// edits (nothing is asked after the window's own recovery). The others are dropped, unless
// the question was closed without an answer. A draft equal to the file is dropped; one whose
// file is gone or held as bytes is left.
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
  const chosen = ask
    ? await askWhichDrafts(
        drafts.map(({ path, text }) => ({ path, ...changedLines(state.projectFiles.get(path), text) })),
      )
    : drafts.map(({ path }) => path);
  if (chosen === null) return;
  const restoring = drafts.filter(({ path }) => chosen.includes(path));
  for (const draft of drafts) if (!restoring.includes(draft)) deleteDraft(key, draft.path);
  if (restoring.length === 0) return;
  for (const { path, text } of restoring) {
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
  await linkDesktopProject(path);
  await offerDrafts(await enterWorkspace(folderNameFromPath(path)), { ask: false });
  // The file the pupil was working on when the page hung.
  await openFirstFile(openFileMark());
  finishDesktopOpening();
}

// "코드 열기" on a recent-project card (its record: { id, name, handle, … }).
export async function openRecentProject(record) {
  const { id, name, handle } = record;
  try {
    if (!(await hasReadWritePermission(handle))) {
      alert(messages.recentNeedsReadWrite);
      return;
    }
    linkBrowserFolder(handle, id);
    await offerDrafts(await enterWorkspace(name));
    reloadPreview();
    await openFirstFile();
    await rememberProject(record);
  } catch (error) {
    console.error('최근 폴더 복구 실패:', error);
    alert(messages.recentCannotOpen);
    await forgetProject(id);
    await renderRecentList();
  }
}

// "미리보기 새 창" on a recent-project card: runs the project without leaving the home view.
export async function runRecentProject(record) {
  const { id, name, handle } = record;
  try {
    if (!(await hasReadWritePermission(handle))) {
      alert(messages.recentRunNeedsRead);
      return;
    }
    linkBrowserFolder(handle, id);
    await loadProjectFiles();
    if (!state.projectFiles.has('index.html')) {
      alert(messages.recentRunNeedsIndex);
      return;
    }
    await rememberProject(record);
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

// Links the kept project `id`, or tells that it is gone (deleted in another tab; after
// `beforeTelling()`) and draws the cards again. -> the project, or null.
async function linkKeptProject(id, beforeTelling = () => {}) {
  const project = await findKeptProject(id);
  if (!project) {
    beforeTelling();
    alert(messages.keptProjectGone);
    await renderKeptProjects();
    return null;
  }
  linkAppStorageFolder(project);
  return project;
}

// "코드 열기" on a kept project's card ({ id, name, … }, as app-storage.js lists it).
export async function openKeptProject({ id }) {
  try {
    const project = await linkKeptProject(id);
    if (!project) return;
    await offerDrafts(await enterWorkspace(project.name));
    reloadPreview();
    await openFirstFile();
    touchKeptProject(id).catch((error) => console.warn('프로젝트 작업 시각을 적지 못했습니다.', error));
  } catch (error) {
    console.error('앱에 보관한 프로젝트 열기 실패:', error);
    alert(messages.keptCannotOpen);
  }
}

// "미리보기 새 창" on a kept project's card: runs it without leaving the home view. WebKit lets
// a click open a window only until the handler first waits (reading the app's storage), so the
// window opens at once, blank and cut off from this page, and goes to the project's page once
// its files are read (or closes when there is nothing to run).
export async function runKeptProject({ id }) {
  const runWindow = window.open('', '_blank');
  if (runWindow) runWindow.opener = null;
  const showIn = (url) => (runWindow ? runWindow.location.replace(url) : window.open(url, '_blank', 'noopener'));
  try {
    const project = await linkKeptProject(id, () => runWindow?.close());
    if (!project) return;
    await loadProjectFiles();
    if (!state.projectFiles.has('index.html')) {
      runWindow?.close();
      alert(messages.recentRunNeedsIndex);
      return;
    }
    showIn(virtualServerUrl('index.html'));
    console.log(`[Direct Run] "${project.name}" 프로젝트 로컬 서버 데모 즉시 실행 완료.`);
  } catch (error) {
    runWindow?.close();
    console.error('데모 즉시 실행 오류:', error);
    alert(messages.recentRunFailed);
  }
}

// "삭제" on a kept project's card: asked first, then the project goes from the app's storage
// with its drafts, backups and history. Nothing else is touched.
export async function removeKeptProject({ id, name }) {
  if (!confirm(messages.keptDeleteQuestion(name))) return;
  try {
    // A project run from its card is still linked for its preview window.
    if (state.keptProject?.id === id) {
      unlinkFolder();
      state.projectFiles = new Map();
    }
    await deleteKeptProject(id);
    await forgetProjectData(keptProjectKey(id));
  } catch (error) {
    console.error('앱에 보관한 프로젝트 지우기 실패:', error);
    alert(messages.keptDeleteFailed);
  }
  await renderKeptProjects();
}

// Handler of btn-back-home. Nothing is saved on the way.
export function goBackHome() {
  if (state.hasUnsavedChanges && !confirm(messages.leaveWithUnsaved)) return;
  // Leaving does not save, but the drafts keep every edit for the next opening.
  writeDrafts();
  markOpenProject('');
  showHomeView();
  renderRecentList().catch((error) => console.error(error));
  renderKeptProjects().catch((error) => console.error(error));
  emptyPreview();
  disposeEditorModels();
  stopLanguageWorkers();
  unlinkFolder();
  if (isDesktopHost()) closeProjectFolder().catch((error) => console.error(error));
  state.projectFiles = new Map();
  state.currentFile = null;
  releaseMemory({ again: true });
}
