// Which of the virtual server's "not found" answers the preview console names, and how.
// Pure: given the path, the answer's status and the project file map.
import { pageExtension } from './content-types.js';
import { closestName } from './did-you-mean.js';

const isPage = (filePath) => ['html', 'htm'].includes(pageExtension(filePath));

// The project's paths by their lower case and by folder, for a file map (or a set of
// paths): a page's checks ask about each of its links, and a project may have ten thousand
// paths. Made again only when the paths change; whether they did is asked once per task.
const indexes = new WeakMap();

function pathIndex(files) {
  let index = indexes.get(files);
  if (index?.fresh) return index;
  const key = [...files.keys()].join('\n');
  if (index?.key !== key) {
    index = { key, lower: new Map(), folders: new Map(), near: new Map() };
    for (const path of files.keys()) {
      const lower = path.toLowerCase();
      if (!index.lower.has(lower)) index.lower.set(lower, path);
      const slash = path.lastIndexOf('/') + 1;
      const folder = path.slice(0, slash);
      if (!index.folders.has(folder)) index.folders.set(folder, { names: [], lowered: [] });
      const names = index.folders.get(folder);
      names.names.push(path.slice(slash));
      names.lowered.push(lower.slice(slash));
    }
    indexes.set(files, index);
  }
  index.fresh = true;
  const asked = index;
  queueMicrotask(() => {
    asked.fresh = false;
  });
  return index;
}

// The file the pupil most likely meant: the same path in other letter case. It loads on a
// computer that ignores case and nowhere else. `files`: the file map, or a set of paths.
export function sameFileInOtherCase(filePath, files) {
  return pathIndex(files).lower.get(filePath.toLowerCase()) ?? null;
}

// A file of the same folder whose name is close to the one written ("cat.png" beside
// "cat.jpg", "sytle.css" beside "style.css"), or null. `files`: the file map, or a set of
// paths.
export function nearFileName(filePath, files) {
  const index = pathIndex(files);
  if (!index.near.has(filePath)) index.near.set(filePath, findNearFileName(filePath, index));
  return index.near.get(filePath);
}

function findNearFileName(filePath, index) {
  const slash = filePath.lastIndexOf('/') + 1;
  const folder = filePath.slice(0, slash);
  const name = filePath.slice(slash);
  const stem = name.replace(/\.[^.]*$/, '');
  const { names, lowered } = index.folders.get(folder) ?? { names: [], lowered: [] };
  const sameStem = names.find((other) => other !== name && other.startsWith(stem) && other.replace(/\.[^.]*$/, '') === stem);
  if (sameStem) return folder + sameStem;
  const close = closestName(name, names, { lowered });
  return close ? folder + close.name : null;
}

// Browsers may ask for a favicon.ico on their own; it is the pupil's business only when the
// project mentions one.
function isUnaskedFavicon(filePath, files) {
  if (filePath.slice(filePath.lastIndexOf('/') + 1).toLowerCase() !== 'favicon.ico') return false;
  for (const content of files.values()) {
    if (typeof content === 'string' && content.toLowerCase().includes('favicon.ico')) return false;
  }
  return true;
}

// -> noteAnswer(filePath, status, files): { path, otherCase } for a missing file to name, or
// null. Each missing path is named once per page load: a page served starts a load, and
// asking again for the same missing file within it (the same picture twice on a page, an
// engine trying a failed file again) names nothing more. A page that is not there starts no
// load, so a preview whose index.html is missing says so once, not on every reload.
export function missingFileNotes() {
  const named = new Set();
  return function noteAnswer(filePath, status, files) {
    if (status === 200 && isPage(filePath)) named.clear();
    if (status !== 404 || named.has(filePath) || isUnaskedFavicon(filePath, files)) return null;
    named.add(filePath);
    return { path: filePath, otherCase: sameFileInOtherCase(filePath, files) };
  };
}
