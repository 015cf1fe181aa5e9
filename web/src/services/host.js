// The host (the desktop window's own process), seen from the page: whether the page runs
// inside it (the desktop road), its command bridge and its folder dialog. The page's requests
// to the host are made here and nowhere else; each is checked against the contract
// (contract/bridge.json) when it is made.

import { origins, pageGlobals, requestArguments } from '../base/bridge-contract.js';
import { folderNameFromPath } from '../base/file-rules.js';
import { messages } from '../base/messages.js';

export function isDesktopHost() {
  return pageGlobals.hostBridge.some((name) => Boolean(window[name]));
}

// Whether the host loaded this page again after the page's process ended (its watchdog ended
// a hung page, or the process died): it then adds "?recovered" to the address.
export function isBroughtBackByHost() {
  return isDesktopHost() && new URLSearchParams(window.location.search).has('recovered');
}

// The host's client modules are bundled as separate chunks and fetched only on first use,
// so the browser road never loads them.
const hostModules = import.meta.glob(['../host/bridge-core.js', '../host/bridge-dialog.js']);

async function importHostModule(path) {
  const load = hostModules[path];
  if (!load) throw new Error(`host client module missing: ${path}`);
  return load();
}

// Resolves to the request's result, or rejects with its Korean error text (a string). The
// arguments must be exactly the request's of the contract, or this throws before anything is
// sent.
async function invokeHost(request, args = {}) {
  requestArguments(request, args);
  const { invoke } = await importHostModule('../host/bridge-core.js');
  return invoke(request, args);
}

// The app's own scheme, where the host answers its one-time addresses (also when the page comes
// from the dev server).
const appAddress = (address) => new URL(address, `${origins.appOrigin}/`);

// Whether the folder holds a file at that path (true or false), asked without listing.
export function projectFileExists(folderPath, filePath) {
  return invokeHost('project_file_exists', { folderPath, filePath });
}

// Every project file under the folder, in the host's order (the files of its command
// list_project_files), as the project bundle (project-bundle.js reads it), a binary stream.
// The host hands out a one-time address for a folder the pupil chose, and rejects as the
// listing does. The window's web extension reads the folder inside the page's own process
// and resolves to the whole bundle at once; a host without it streams the bundle under the
// address, and this resolves to the body as it arrives.
export async function fetchProjectBundle(folderPath) {
  const address = await invokeHost('bundle:ticket', { folderPath });
  if (typeof window[pageGlobals.readBundle] === 'function') {
    const bytes = new Uint8Array(await window[pageGlobals.readBundle](address));
    return new ReadableStream({
      start(controller) {
        controller.enqueue(bytes);
        controller.close();
      },
    });
  }
  const response = await fetch(appAddress(address), { cache: 'no-store' });
  if (!response.ok || !response.body) throw messages.projectFilesCutOff;
  return response.body;
}

// Asks the window to collect the page's garbage once the page is idle: after an opening
// (the project's bundle is garbage then) and, with `again` (a second collection a few
// seconds later), when the page has let go of a project's files (going home). JavaScriptCore would otherwise keep them until the page next
// gets busy. Elsewhere nothing.
export function releaseMemory({ again = false } = {}) {
  if (typeof window[pageGlobals.releaseMemory] === 'function') window[pageGlobals.releaseMemory](again);
}

// The open project's preview origin in the window (a string), which the host answers under.
export function projectPreviewOrigin() {
  return invokeHost('preview:origin');
}

// The pupil left the open project: the host's grant of its folder ends, so nothing reaches
// that folder until it is chosen again.
export function closeProjectFolder() {
  return invokeHost('project:close');
}

export function writeProjectFile(folderPath, filePath, content) {
  return invokeHost('write_project_file', { folderPath, filePath, content });
}

// Writes a file the pupil brought in (a Blob) to filePath. The host hands out a one-time
// address for that file of a folder the pupil chose (refusing, with its Korean text, a path
// the rules refuse), and the bytes go there as the body of a POST: a bridge message carries
// text only, and bytes as base64 text took about twice as long and hold the window's main
// thread meanwhile (bench/window/import.sh). Rejects with the host's Korean text.
export async function importProjectFile(folderPath, filePath, blob) {
  const address = await invokeHost('import:ticket', { folderPath, filePath });
  // The bytes themselves: WebKit cannot hand the host a Blob body (the host's read of it
  // crashes the window), and bytes without a type need no preflight when the dev server's page
  // posts across origins.
  const response = await fetch(appAddress(address), {
    method: 'POST',
    body: await blob.arrayBuffer(),
    cache: 'no-store',
  });
  if (!response.ok) throw await response.text();
}

export function renameProjectFile(folderPath, oldFilePath, newFilePath) {
  return invokeHost('rename_project_file', { folderPath, oldFilePath, newFilePath });
}

// Makes the folder newFolderPath (and its missing parents) inside the project folder: resolves
// to true once made, false when something there already has its name (left as it is).
export function createProjectFolder(folderPath, newFolderPath) {
  return invokeHost('create_project_folder', { folderPath, newFolderPath });
}

export function deleteProjectFile(folderPath, filePath) {
  return invokeHost('delete_project_file', { folderPath, filePath });
}

// Resolves to { url, port, folderName }. The host stops any server still running and opens
// the system browser at the new address before it answers.
export function startProjectServer(folderPath) {
  return invokeHost('start_project_server', { folderPath });
}

export function stopProjectServer() {
  return invokeHost('stop_project_server');
}

export function openProjectUrl(url) {
  return invokeHost('open_project_url', { url });
}

// Resolves to { path, name } or null when the dialog was cancelled.
export async function pickNativeFolder(title) {
  const { open } = await importHostModule('../host/bridge-dialog.js');
  const answer = await open({ directory: true, multiple: false, title });
  const path = Array.isArray(answer) ? answer[0] : answer;
  if (!path) return null;
  return { path, name: folderNameFromPath(path) };
}

// Resolves to { path, name } of a new, empty folder `name` (numbered when taken: "퀴즈 (2)")
// that the host made inside the folder the pupil chose in its dialog, now the open project's
// folder; or null when the dialog was cancelled. Rejects with the host's Korean text.
export async function pickNewProjectFolder(title, name) {
  const { openNewProject } = await importHostModule('../host/bridge-dialog.js');
  const path = await openNewProject({ title, name });
  if (!path) return null;
  return { path, name: folderNameFromPath(path) };
}
