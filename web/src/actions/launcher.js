// Desktop launcher: on the desktop road the open folder is served by the host's local
// project server and shown in the computer's own browser; the home view's launcher panel
// does the same for a folder picked there.

import { state, starterFiles } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import {
  isDesktopHost,
  openProjectUrl,
  pickNativeFolder,
  projectFileExists,
  startProjectServer,
  stopProjectServer,
  writeProjectFile,
} from '../services/host.js';
import { linkDesktopFolder, linkedFolderName } from '../services/project-folder.js';
import { lastServerAddress, setLauncherStatus } from '../panels/launcher-panel.js';
import { reloadPreview, runHeaderFallback } from '../panels/preview-frame.js';
import { confirmFileCreation } from './opening.js';

// Failures arrive as the host's Korean error text (a string) or as an Error.
function failureText(error) {
  return typeof error === 'string' ? error : (error?.message ?? String(error));
}

// True when the folder has, or now has, index.html at its top level. Does not reload the
// project files: the workspace shows a created file only after its next load.
async function ensureIndexHtml(folderPath) {
  // The host answers about each name without reading the project's files, which for a big
  // project would keep the page busy for seconds.
  if (await projectFileExists(folderPath, 'index.html')) return true;
  const missing = [];
  for (const file of starterFiles) {
    if (file.name === 'index.html' || !(await projectFileExists(folderPath, file.name))) missing.push(file);
  }
  if (!confirmFileCreation(missing.map((file) => file.name), messages.launcherMissingIndexLead)) {
    return false;
  }
  for (const file of missing) await writeProjectFile(folderPath, file.name, file.content);
  return true;
}

function projectDisplayName() {
  return linkedFolderName() || dom.projectTitle.textContent || messages.currentProject;
}

function setPreviewAddress(text) {
  dom.previewAddress.value = text;
}

// False on the browser road (nothing done); true on the desktop road, whatever happened, so that
// the header button never falls back to the in-page window there.
export async function runInBrowser() {
  if (!isDesktopHost()) return false;
  const name = projectDisplayName();
  const preparing = () => {
    setPreviewAddress(messages.launcherPreparingAddress);
    setLauncherStatus(messages.launcherPreparing(name));
  };
  try {
    if (!state.nativeFolderPath) {
      preparing();
      const picked = await pickNativeFolder(messages.launcherPickTitle(name));
      if (!picked) {
        reloadPreview();
        setLauncherStatus(messages.launcherPickFolderHint);
        return true;
      }
      linkDesktopFolder(picked.path);
    } else {
      preparing();
    }
    const folderPath = state.nativeFolderPath;
    if (!(await ensureIndexHtml(folderPath))) {
      reloadPreview();
      setLauncherStatus(messages.launcherNeedsIndex, lastServerAddress());
      return true;
    }
    const result = await startProjectServer(folderPath);
    setPreviewAddress(result.url);
    setLauncherStatus(messages.launcherRunning(result.folderName), result.url);
  } catch (error) {
    const text = messages.launcherOpenFailed(failureText(error));
    setPreviewAddress(text);
    setLauncherStatus(text, lastServerAddress());
  }
  return true;
}

// The header's run button: the system browser on the desktop road; in a plain browser the
// virtual server's index.html in a new window.
export async function runFromHeader() {
  if (await runInBrowser()) return;
  runHeaderFallback();
}

// ---- the launcher panel's three handlers ----

// Resolves to the server's { url, port, folderName }, or null when the pupil stopped.
async function pickAndStartServer() {
  const picked = await pickNativeFolder(messages.projectFolderDialogTitle);
  if (!picked) return null;
  if (!(await ensureIndexHtml(picked.path))) return null;
  return startProjectServer(picked.path);
}

export async function launcherPickAndRun() {
  setLauncherStatus(messages.launcherPanelPreparing);
  try {
    const result = await pickAndStartServer();
    if (!result) {
      setLauncherStatus(messages.launcherPickFolderHint);
      return;
    }
    setLauncherStatus(messages.launcherRunning(result.folderName), result.url);
  } catch (error) {
    setLauncherStatus(messages.launcherRunFailed(failureText(error)), '');
  }
}

export async function launcherReopen() {
  const url = lastServerAddress();
  if (!url) return;
  try {
    await openProjectUrl(url);
    setLauncherStatus(messages.launcherReopened, url);
  } catch (error) {
    setLauncherStatus(messages.launcherOpenFailed(failureText(error)), url);
  }
}

export async function launcherStop() {
  try {
    await stopProjectServer();
    setLauncherStatus(messages.launcherStopped, '');
  } catch (error) {
    setLauncherStatus(messages.launcherStopFailed(failureText(error)), lastServerAddress());
  }
}
