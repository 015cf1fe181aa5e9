// Start-up and wiring: the one place that connects the page's controls and the panels'
// handlers to the actions. Also the leave warning and dropped files.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { listen } from '../base/events.js';
import { isSaveShortcut } from '../base/shortcuts.js';
import { isDesktopHost } from '../services/host.js';
import { openDatabase } from '../services/database.js';
import { writeDrafts } from '../services/drafts.js';
import { connectPreviewRelay, loadLoopGuard, registerVirtualServer } from '../services/virtual-server.js';
import { loadPreviewPlacement } from '../services/preview-origin.js';
import { startNewVersion } from '../services/app-version.js';
import { bindEditor, redoEditor, undoEditor } from '../panels/editor.js';
import { bindFileList } from '../panels/file-list.js';
import { bindRecentList, renderRecentList, showPreviewPlacementNote } from '../panels/home-view.js';
import { bindKeptProjects, renderKeptProjects } from '../panels/kept-projects.js';
import { setLauncherStatus } from '../panels/launcher-panel.js';
import {
  closeHelp,
  openHelp,
  prepareHelp,
  toggleEditorView,
  togglePreviewColumn,
  toggleSidebar,
} from '../panels/layout.js';
import { showNewVersionReady } from '../panels/version-status.js';
import {
  applyPreviewPreset,
  applyPreviewSize,
  onPreviewSwitchChange,
  onResizeHandleKey,
  preparePreviewFrame,
  openPreviewWindow,
  reloadPreview,
  runHeaderFallback,
  startPreviewResize,
  togglePreviewRealSize,
} from '../panels/preview-frame.js';
import { bindConsolePlaces, clearConsole, copyConsole } from '../panels/console-panel.js';
import { describeChosenSlot, restoreBackup, saveBackup } from '../actions/backups.js';
import { openFile, openPickedElement, openPlace, saveAllFiles, saveCurrentFile, toggleEditLock } from '../actions/editing.js';
import { bindElementPicker, togglePicking } from '../panels/element-picker.js';
import {
  createProjectFile,
  deleteCurrentFile,
  promptNewFile,
  promptNewFileIn,
  promptNewFolder,
  renameCurrentFile,
} from '../actions/file-operations.js';
import { chooseFilesToImport, importChosenFiles, importFiles, prepareFileChooser } from '../actions/file-import.js';
import { launcherPickAndRun, launcherReopen, launcherStop, runInBrowser } from '../actions/launcher.js';
import {
  forgetRecentProject,
  goBackHome,
  openProjectFolder,
  openKeptProject,
  openRecentProject,
  removeKeptProject,
  reopenAfterRecovery,
  runKeptProject,
  runRecentProject,
} from '../actions/opening.js';
import { exportProject } from '../actions/zip-export.js';
import { chooseZipToOpen, isZipFile, openChosenZip, openZipFile, startFromExample } from '../actions/new-project.js';
import { bindExampleGallery, toggleExampleGallery } from '../panels/example-gallery.js';
import { chooseVersion, closeFileHistory, openFileHistory, restoreChosenVersion } from '../actions/file-history.js';
import { bindHistoryPanel } from '../panels/history-panel.js';

let started = false;

// Ctrl/Cmd+S anywhere in the workspace saves the current file (in the preview frame too, whose
// bridge forwards the key); the browser's own "save page" never opens, on the home view
// neither, where nothing happens.
function saveFromShortcut(event) {
  event?.preventDefault();
  if (!dom.workspaceView.classList.contains('hidden')) saveCurrentFile();
}

// Runs one start-up step -> its result; a step that fails is reported and start-up goes on,
// so one broken feature never leaves the pupil with a dead page.
async function runStartStep(name, step) {
  try {
    return await step();
  } catch (error) {
    console.error(`start-up step ${name} failed:`, error);
    return undefined;
  }
}

export async function startPage() {
  if (started) return;
  started = true;
  bindPanels();
  await runStartStep('openDatabase', openDatabase);
  // Opened under the preview's address, the page goes to the app's own instead.
  const placement = await runStartStep('loadPreviewPlacement', loadPreviewPlacement);
  if (placement === 'elsewhere') return;
  await runStartStep('registerVirtualServer', registerVirtualServer);
  // A new version that waited takes over now, with nothing open yet, and the page loads
  // again from it.
  if (await runStartStep('startNewVersion', startNewVersion)) return;
  runStartStep('connectPreviewRelay', connectPreviewRelay).then((connected) => {
    if (connected === false) showPreviewPlacementNote(messages.previewAddressUnreachable);
  });
  if (!isDesktopHost() && placement !== 'separate') showPreviewPlacementNote(messages.previewSharesOrigin);
  await runStartStep('renderRecentList', renderRecentList);
  await runStartStep('renderKeptProjects', renderKeptProjects);
  await runStartStep('applyPreviewSize', applyPreviewSize);
  await runStartStep('preparePreviewFrame', preparePreviewFrame);
  if (isDesktopHost()) {
    await runStartStep('desktop launcher', prepareDesktopLauncher);
  }
  attachEventHandlers();
  // Tests and the desktop harness wait for this mark rather than for the load event.
  document.documentElement.dataset.pageReady = 'true';
  // The preview's loop guard, not needed to start, is fetched while the pupil chooses a
  // project; an answer that needs it first waits for it.
  loadLoopGuard().catch(() => {});
  await runStartStep('reopenAfterRecovery', reopenAfterRecovery);
}

// What the panels' own controls do.
function bindPanels() {
  bindEditor({ save: () => saveCurrentFile() });
  bindFileList({
    open: openFile,
    createStarter: () => createProjectFile('index.html'),
    createIn: (folder) => promptNewFileIn(folder),
  });
  bindConsolePlaces({ open: openPlace });
  bindElementPicker({ open: openPickedElement });
  bindRecentList({ open: openRecentProject, run: runRecentProject, forget: forgetRecentProject });
  bindKeptProjects({ open: openKeptProject, run: runKeptProject, remove: removeKeptProject });
  bindHistoryPanel({ choose: chooseVersion, close: closeFileHistory });
  bindExampleGallery({ start: startFromExample });
  prepareHelp();
  listen('new-version-ready', showNewVersionReady);
}

function prepareDesktopLauncher() {
  dom.openBrowser.classList.remove('hidden');
  dom.headerRun.textContent = messages.headerRunInBrowser;
  setLauncherStatus(messages.launcherPickFolderHint, '');
  dom.desktopPickFolder.addEventListener('click', launcherPickAndRun);
  dom.desktopOpenBrowser.addEventListener('click', launcherReopen);
  dom.desktopStopServer.addEventListener('click', launcherStop);
}

function attachEventHandlers() {
  dom.helpButton.addEventListener('click', openHelp);
  for (const closer of dom.helpModal.querySelectorAll('[data-close-help]')) {
    closer.addEventListener('click', closeHelp);
  }
  dom.helpModal.addEventListener('click', (event) => {
    if (event.target === dom.helpModal) closeHelp();
  });
  // Escape closes the help modal through its hold on the focus (panels/modal-focus.js).
  window.addEventListener('keydown', (event) => {
    // The editor saves on its own and stops the key there.
    if (isSaveShortcut(event) && !event.defaultPrevented) saveFromShortcut(event);
  });
  listen('save-shortcut', () => saveFromShortcut());

  dom.openFolderCard.addEventListener('click', () => openProjectFolder());
  dom.backHome.addEventListener('click', goBackHome);
  dom.startExample.addEventListener('click', toggleExampleGallery);
  dom.openZip.addEventListener('click', chooseZipToOpen);
  dom.zipFileInput.addEventListener('change', () => openChosenZip());

  dom.toggleEdit.addEventListener('click', toggleEditLock);
  dom.editorUndo.addEventListener('click', undoEditor);
  dom.editorRedo.addEventListener('click', redoEditor);
  dom.saveFile.addEventListener('click', () => saveCurrentFile());
  dom.saveAll.addEventListener('click', () => saveAllFiles());
  dom.fileHistory.addEventListener('click', openFileHistory);
  dom.historyClose.addEventListener('click', closeFileHistory);
  dom.historyRestore.addEventListener('click', restoreChosenVersion);
  dom.pickElement.addEventListener('click', togglePicking);

  dom.toggleSidebar.addEventListener('click', toggleSidebar);
  dom.togglePreview.addEventListener('click', togglePreviewColumn);
  dom.toggleEditorView.addEventListener('click', toggleEditorView);

  dom.headerRun.addEventListener('click', runFromHeader);

  dom.addIndexFile.addEventListener('click', () => createProjectFile('index.html'));
  dom.addStyleFile.addEventListener('click', () => createProjectFile('style.css'));
  dom.addScriptFile.addEventListener('click', () => createProjectFile('script.js'));
  dom.newFile.addEventListener('click', () => promptNewFile());
  dom.newFolder.addEventListener('click', () => promptNewFolder());
  dom.renameFile.addEventListener('click', () => renameCurrentFile());
  dom.deleteFile.addEventListener('click', () => deleteCurrentFile());
  prepareFileChooser();
  dom.importFiles.addEventListener('click', chooseFilesToImport);
  dom.importFileInput.addEventListener('change', () => importChosenFiles());

  dom.saveBackup.addEventListener('click', () => saveBackup());
  dom.restoreBackup.addEventListener('click', () => restoreBackup());
  dom.backupSlotSelect.addEventListener('change', () => describeChosenSlot());
  dom.downloadZip.addEventListener('click', () => exportProject());

  dom.serverToggle.addEventListener('change', onPreviewSwitchChange);
  dom.refreshPreview.addEventListener('click', () => reloadPreview());
  dom.previewWidthRange.addEventListener('input', () => applyPreviewSize());
  dom.previewHeightRange.addEventListener('input', () => applyPreviewSize());
  dom.previewPresetMobile.addEventListener('click', () => applyPreviewPreset('mobile'));
  dom.previewPresetTablet.addEventListener('click', () => applyPreviewPreset('tablet'));
  dom.previewPresetWeb.addEventListener('click', () => applyPreviewPreset('web'));
  dom.previewResizeHandle.addEventListener('pointerdown', startPreviewResize);
  dom.previewResizeHandle.addEventListener('keydown', onResizeHandleKey);
  dom.previewScaleLabel.addEventListener('click', togglePreviewRealSize);
  dom.openTab.addEventListener('click', () => openPreviewWindow());
  dom.openBrowser.addEventListener('click', () => runInBrowser());

  dom.clearConsole.addEventListener('click', () => clearConsole());
  dom.copyConsole.addEventListener('click', () => copyConsole());

  window.addEventListener('beforeunload', warnBeforeLeaving);
  window.addEventListener('pagehide', () => writeDrafts());
  window.addEventListener('dragover', (event) => event.preventDefault());
  // Caught on the way down, so that the editor never takes a dropped file as text of its own.
  window.addEventListener('drop', handleDrop, true);
}

async function runFromHeader() {
  if (await runInBrowser()) return;
  runHeaderFallback();
}

function warnBeforeLeaving(event) {
  if (!state.hasUnsavedChanges) return undefined;
  writeDrafts();
  event.preventDefault();
  event.returnValue = messages.leaveWarning;
  return messages.leaveWarning;
}

// Files dropped on the workspace are brought into the project; on the home view one ZIP
// file opens as a new project, and for anything else the alert says how to open one. A drop
// of text (no files) is left alone.
function handleDrop(event) {
  event.preventDefault();
  const files = [...(event.dataTransfer?.files ?? [])];
  if (files.length === 0) return;
  event.stopPropagation();
  if (!dom.workspaceView.classList.contains('hidden')) importFiles(files);
  else if (files.length === 1 && isZipFile(files[0])) openZipFile(files[0]);
  else alert(files.some(isZipFile) ? messages.dropZipOrFolder : messages.dropOnHome);
}
