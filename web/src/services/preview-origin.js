// The preview's address: the one place that says under which origin the previewed project
// runs, builds its addresses and tells its messages from anyone else's.
//
// In the window the host answers each project's preview under an origin of its own
// (DESKTOP_PREVIEW_ORIGIN_PREFIX and a hash of its folder), never the app page's tolami://app,
// and only the open project's: the host names it once the project's folder is linked. On the browser road the teacher may publish the same
// folder under a second address (preview-origin.json, base/preview-settings.js); without one
// the preview shares the page's origin.

import { DESKTOP_PREVIEW_ORIGIN_PREFIX, previewPlacement, previewSettingsFile } from '../base/preview-settings.js';
import { isDesktopHost, projectPreviewOrigin } from './host.js';

// The page's own folder ("/" in the window and at a host's root, ".../tolami/" for a page
// hosted there), as an address ending in "/".
const pageFolder = new URL('.', window.location.href).href;

const onDesktop = isDesktopHost();

// The placement in force: set once at start-up (in the window, again for each project), before
// any preview runs. In the window, before any project, an origin the host answers nothing under.
let placement = onDesktop
  ? { kind: 'separate', previewFolder: `${DESKTOP_PREVIEW_ORIGIN_PREFIX}none/` }
  : { kind: 'shared', reason: 'unset' };

let markKnown;
const placementKnown = new Promise((resolve) => {
  markKnown = resolve;
});
if (onDesktop) markKnown();

async function readSettings() {
  try {
    const response = await fetch(previewSettingsFile, { cache: 'no-store' });
    if (!response.ok) return null;
    return await response.json().catch(() => ({ preview: '?' }));
  } catch {
    return null;
  }
}

// Start-up step (browser road): reads the settings -> the placement's kind. On 'elsewhere'
// (this page was opened under the preview's address) the app's own address is loaded instead.
export async function loadPreviewPlacement() {
  if (onDesktop) return placement.kind;
  try {
    placement = previewPlacement(await readSettings(), pageFolder);
    if (placement.kind === 'elsewhere') window.location.replace(placement.appFolder);
    if (placement.reason === 'invalid' || placement.reason === 'other-app') {
      console.error(`${previewSettingsFile}: 미리보기 주소를 쓸 수 없습니다 (${placement.reason}).`);
    }
    return placement.kind;
  } finally {
    markKnown();
  }
}

// The window: asks the host for the open project's preview origin (its folder is granted by
// now), so that the preview runs there. Elsewhere nothing.
export async function learnProjectPreviewOrigin() {
  if (!onDesktop) return;
  placement = { kind: 'separate', previewFolder: `${await projectPreviewOrigin()}/` };
}

// Resolves once the placement is known (at once in the window).
export function whenPreviewPlacementKnown() {
  return placementKnown;
}

// Whether previews run in an origin that is not the page's.
export function isPreviewSeparate() {
  return placement.kind === 'separate';
}

// The folder address the preview's virtual server lies in, ending in "/".
export function previewFolder() {
  return placement.kind === 'separate' ? placement.previewFolder : pageFolder;
}

// The origin previewed pages run in: the target of every message to them and the origin
// every message from them must carry. (A custom scheme's origin is spelled out: not every
// engine's URL parser gives one.)
export function previewOrigin() {
  return onDesktop ? previewFolder().slice(0, -1) : new URL(previewFolder()).origin;
}

// Where the previewed page and its relative links live: the preview folder + "virtual-server/".
export function virtualServerUrl(relativePath) {
  return `${previewFolder()}virtual-server/${relativePath}`;
}

// The project path a preview address names (its path, as "/tolami/virtual-server/sub/a.html"),
// or null for an address outside the virtual server.
export function virtualServerPath(addressPath) {
  const folderPath = onDesktop ? '/' : new URL(previewFolder()).pathname;
  const prefix = `${folderPath}virtual-server/`;
  const path = String(addressPath).split('?')[0];
  return path.startsWith(prefix) ? decodeURIComponent(path.slice(prefix.length)) || 'index.html' : null;
}

// Whether a message event comes from that window of the preview: its sender is the window
// itself (not another window of the same origin: a preview window, a frame inside the
// preview) and it carries the preview's origin.
export function isFromPreviewWindow(event, previewWindow) {
  return Boolean(previewWindow) && event.source === previewWindow && event.origin === previewOrigin();
}
