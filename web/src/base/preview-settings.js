// Where the preview runs, from the settings a teacher writes beside index.html
// (preview-origin.json): { "app": "<the app's address>", "preview": "<the same folder under a
// second address>" }. A previewed project runs in the preview's origin, so its scripts cannot
// reach the app's page, storage or cache; without a second address the preview shares the
// app's origin, as a page served from one address must.

import { origins } from './bridge-contract.js';

// Names the settings file, beside index.html on both addresses.
export const previewSettingsFile = 'preview-origin.json';

// In the window the host answers each project's preview under an origin of its own, never the
// app page's tolami://app: this prefix and a hash of the project's folder, which the host names.
export const DESKTOP_PREVIEW_ORIGIN_PREFIX = origins.previewOriginPrefix;

// The folder address (ending in "/") a setting names, or null when it names none a preview
// can run under: http(s) only, no user part; plain http only on this computer, where the
// browser counts it as secure (service workers run only in secure contexts). A query or a
// fragment is dropped.
export function folderAddress(text) {
  if (typeof text !== 'string' || text.trim() === '') return null;
  let url;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  if (url.username || url.password) return null;
  const local = url.hostname === 'localhost' || url.hostname === '127.0.0.1' || url.hostname === '[::1]';
  if (!(url.protocol === 'https:' || (url.protocol === 'http:' && local))) return null;
  const path = url.pathname.endsWith('/') ? url.pathname : `${url.pathname}/`;
  return `${url.origin}${path}`;
}

// What the settings mean for a page at `pageFolder` (its origin and folder, ending in "/"):
//   { kind: 'separate', previewFolder, appFolder }   previews run under previewFolder
//   { kind: 'elsewhere', appFolder }                 this page is the preview's address: the
//                                                   app belongs at appFolder
//   { kind: 'shared', reason }                       previews share this page's origin;
//                                                   reason 'unset' (no second address),
//                                                   'invalid' (an address that cannot serve),
//                                                   'same-origin' (both addresses in one
//                                                   origin) or 'other-app' (the settings
//                                                   name another address for the app)
export function previewPlacement(settings, pageFolder) {
  const page = new URL(pageFolder);
  const wanted = settings && typeof settings === 'object' ? settings : {};
  if (typeof wanted.preview !== 'string' || wanted.preview.trim() === '') return { kind: 'shared', reason: 'unset' };
  const previewFolder = folderAddress(wanted.preview);
  const appFolder = folderAddress(wanted.app);
  if (!previewFolder || !appFolder) return { kind: 'shared', reason: 'invalid' };
  const previewOrigin = new URL(previewFolder).origin;
  const appOrigin = new URL(appFolder).origin;
  if (previewOrigin === appOrigin) return { kind: 'shared', reason: 'same-origin' };
  if (page.origin === previewOrigin) return { kind: 'elsewhere', appFolder };
  if (page.origin !== appOrigin) return { kind: 'shared', reason: 'other-app' };
  return { kind: 'separate', previewFolder, appFolder };
}
