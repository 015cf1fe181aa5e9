// The page's one table of file types, keyed by lower-cased extension: the rows of the host's
// table (contract/bridge.json: contentTypes) that the page knows. Every other list of types on
// this side (what a project may hold, which files are images or media, what the service worker
// labels, what the dev and test servers send) is read from here.
//
// kind:   "text" | "image" | "media" are files a project may hold; "asset" is a file of the
//         page itself (the editor's font, the web app manifest), never a project file.
// worker: the in-page virtual server labels the file with `type`; every other file it sends
//         as "application/octet-stream" (its table is shorter than the host's on purpose).

import { contentTypeRows } from './bridge-contract.js';

export const OCTET_STREAM = 'application/octet-stream';

const rows = contentTypeRows;

const byExtension = new Map(rows.map(([extension, type, kind, worker]) => [extension, { type, kind, worker }]));

// The text after the last "." of the path (the whole path when it has none), lower-cased.
export function pageExtension(path) {
  const dot = path.lastIndexOf('.');
  return (dot < 0 ? path : path.slice(dot + 1)).toLowerCase();
}

export function fileKind(path) {
  return byExtension.get(pageExtension(path))?.kind ?? null;
}

// The full type by extension, or "application/octet-stream".
export function contentTypeFor(path) {
  return byExtension.get(pageExtension(path))?.type ?? OCTET_STREAM;
}

// What the in-page virtual server labels the file with.
export function workerContentTypeFor(path) {
  const row = byExtension.get(pageExtension(path));
  return row?.worker ? row.type : OCTET_STREAM;
}

// extension -> type for the worker's labelled rows, written into the service worker at build.
export function workerContentTypes() {
  return Object.fromEntries(rows.filter((row) => row[3]).map(([extension, type]) => [extension, type]));
}

// The extensions of files a project may hold.
export const projectExtensions = rows.filter((row) => row[2] !== 'asset').map((row) => row[0]);
