// Start-up and wiring: the one place that hands the actions to the panels, which bind their
// own controls (each panel's bindX). Also the page's own events: Ctrl/Cmd+S anywhere, the
// leave warning, the page hidden, and dropped files.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { listen } from '../base/events.js';
import { isSaveShortcut } from '../base/shortcuts.js';
import { isDesktopHost } from '../services/host.js';
import { openDatabase } from '../services/database.js';
import { writeDrafts } from '../services/drafts.js';
import { connectPreviewRelay, loadLoopGuard, registerVirtualServer } from '../services/virtual-server.js';
import { registerServiceWorker } from '../services/service-worker.js';
import { loadPreviewPlacement } from '../services/preview-origin.js';
import { startNewVersion } from '../services/app-version.js';
import { bindEditor } from '../panels/editor.js';
import { bindFileList } from '../panels/file-list.js';
import { bindHomeView, bindRecentList, renderRecentList, showPreviewPlacementNote } from '../panels/home-view.js';
import { bindKeptProjects, renderKeptProjects } from '../panels/kept-projects.js';
import { bindLauncherPanel } from '../panels/launcher-panel.js';
import { bindLayout } from '../panels/layout.js';
import { showNewVersionReady } from '../panels/version-status.js';
import { prepareTouchViewport } from '../panels/touch-viewport.js';
import { applyPreviewSize, bindPreviewFrame, preparePreviewFrame } from '../panels/preview-frame.js';
import { bindConsolePanel } from '../panels/console-panel.js';
import { bindBackupPanel } from '../panels/backup-panel.js';
import { bindElementPicker } from '../panels/element-picker.js';
import { bindExampleGallery } from '../panels/example-gallery.js';
import { bindHistoryPanel } from '../panels/history-panel.js';
import { describeChosenSlot, restoreBackup, saveBackup } from '../actions/backups.js';
import { openFile, openPickedElement, openPlace, saveAllFiles, saveCurrentFile, toggleEditLock } from '../actions/editing.js';
import {
  createProjectFile,
  deleteCurrentFile,
  promptNewFile,
  promptNewFileIn,
  promptNewFolder,
  renameCurrentFile,
} from '../actions/file-operations.js';
import { chooseFilesToImport, importChosenFiles, importFiles, prepareFileChooser } from '../actions/file-import.js';
import { launcherPickAndRun, launcherReopen, launcherStop, runFromHeader, runInBrowser } from '../actions/launcher.js';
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
import { chooseVersion, closeFileHistory, openFileHistory, restoreChosenVersion } from '../actions/file-history.js';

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
  // Said by the start-up step that finds a new version waiting.
  listen('new-version-ready', showNewVersionReady);
  await runStartStep('openDatabase', openDatabase);
  // Opened under the preview's address, the page goes to the app's own instead.
  const placement = await runStartStep('loadPreviewPlacement', loadPreviewPlacement);
  if (placement === 'elsewhere') return;
  await runStartStep('registerVirtualServer', registerVirtualServer);
  await runStartStep('registerServiceWorker', registerServiceWorker);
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
  await runStartStep('prepareTouchViewport', prepareTouchViewport);
  if (isDesktopHost()) {
    await runStartStep('desktop launcher', prepareDesktopLauncher);
  }
  // The controls work from here on (as the recent-project cards drawn just before).
  bindPanels();
  attachPageListeners();
  // Tests and the desktop harness wait for this mark rather than for the load event.
  document.documentElement.dataset.pageReady = 'true';
  // The preview's loop guard, not needed to start, is fetched while the pupil chooses a
  // project; an answer that needs it first waits for it.
  loadLoopGuard().catch(() => {});
  await runStartStep('reopenAfterRecovery', reopenAfterRecovery);
}

// What the panels' controls do: each panel binds its own controls and is handed the actions.
function bindPanels() {
  bindLayout({ onBackHome: goBackHome, onRun: runFromHeader, onDownloadZip: exportProject });
  bindHomeView({ onOpenFolder: openProjectFolder, onOpenZip: chooseZipToOpen, onZipChosen: openChosenZip });
  bindRecentList({ onOpen: openRecentProject, onRun: runRecentProject, onForget: forgetRecentProject });
  bindExampleGallery({ onStart: startFromExample });
  bindFileList({
    onOpen: openFile,
    onCreateStarter: () => createProjectFile('index.html'),
    onCreateIn: promptNewFileIn,
    onCreate: createProjectFile,
    onNewFile: promptNewFile,
    onNewFolder: promptNewFolder,
    onRename: renameCurrentFile,
    onDelete: deleteCurrentFile,
    onImport: chooseFilesToImport,
    onImportChosen: importChosenFiles,
  });
  prepareFileChooser();
  bindBackupPanel({ onSave: saveBackup, onRestore: restoreBackup, onSlotChosen: describeChosenSlot });
  bindEditor({
    onSave: saveCurrentFile,
    onSaveAll: saveAllFiles,
    onToggleEdit: toggleEditLock,
    onOpenHistory: openFileHistory,
  });
  bindHistoryPanel({ onChoose: chooseVersion, onClose: closeFileHistory, onRestore: restoreChosenVersion });
  bindPreviewFrame({ onSaveShortcut: () => saveFromShortcut(), onRunInBrowser: runInBrowser });
  bindElementPicker({ onOpen: openPickedElement });
  bindConsolePanel({ onOpenPlace: openPlace });
  bindKeptProjects({ onOpen: openKeptProject, onRun: runKeptProject, onRemove: removeKeptProject });
}

function prepareDesktopLauncher() {
  bindLauncherPanel({ onPickAndRun: launcherPickAndRun, onReopen: launcherReopen, onStop: launcherStop });
}

// The page's own events (no panel's).
function attachPageListeners() {
  window.addEventListener('keydown', (event) => {
    // The editor saves on its own and stops the key there.
    if (isSaveShortcut(event) && !event.defaultPrevented) saveFromShortcut(event);
  });
  window.addEventListener('beforeunload', warnBeforeLeaving);
  window.addEventListener('pagehide', () => writeDrafts());
  window.addEventListener('dragover', (event) => event.preventDefault());
  // Caught on the way down, so that the editor never takes a dropped file as text of its own.
  window.addEventListener('drop', handleDrop, true);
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
