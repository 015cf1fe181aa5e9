// Desktop launcher integration. Placeholder bodies until the real behaviour lands.

export async function ensureIndexHtml(_folderPath) {
  return false;
}
export async function startNativeServer(_folderPath) {
  return null;
}
export async function pickAndStartServer(_title) {
  return null;
}
export async function runInBrowser() {
  return false;
}
export function setLauncherStatus(_text, _address = '') {}
// The launcher panel's three handlers: pick and run, reopen, stop.
export async function launcherPickAndRun() {}
export async function launcherReopen() {}
export async function launcherStop() {}
