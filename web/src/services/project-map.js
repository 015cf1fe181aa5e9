// The project file map's rules that both roads share: which texts a load must keep, how a
// load holds a path's content, and the order in which a fresh load would list the paths.

import { state } from '../base/state.js';
import { comparePathBytes, imageMimeType, isImageFile, isMediaFile, mediaMimeType } from '../base/file-rules.js';

// The texts of files with unsaved edits: the folder does not have them yet, so a load must
// not replace them.
export function unsavedTexts(files = state.projectFiles) {
  const kept = new Map();
  for (const path of state.unsavedFiles) {
    const text = files.get(path);
    if (typeof text === 'string') kept.set(path, text);
  }
  return kept;
}

// Puts kept texts back into `files` for the files still unsaved: in their place, or at the
// end for a file the folder no longer has.
export function putBackUnsavedTexts(kept, files = state.projectFiles) {
  for (const [path, text] of kept) {
    if (state.unsavedFiles.has(path)) files.set(path, text);
  }
}

// How a load holds a path's content: an image Blob, a sound or video Blob, or a text.
export function contentKind(path) {
  if (isImageFile(path)) return 'image';
  return isMediaFile(path) ? 'media' : 'text';
}

// The same bytes under the type a load gives the path.
export function retyped(blob, path) {
  const type = isImageFile(path) ? imageMimeType(path) : mediaMimeType(path);
  return blob.type === type ? blob : new Blob([blob], { type });
}

const textDecoder = new TextDecoder('utf-8');

// What a load would hold for a file of these bytes (a Blob) at `path`.
export async function heldContent(path, blob) {
  if (contentKind(path) !== 'text') return retyped(blob, path);
  return textDecoder.decode(await blob.arrayBuffer());
}

// The map in the order of the host's listing: by path bytes.
export function inPathByteOrder(files) {
  return new Map([...files].sort(([a], [b]) => comparePathBytes(a, b)));
}

// The map's entries (or, for a path it lacks, what was read) in the order of a folder's
// top-level names, where a name ending in "/" stands for everything below that folder, in
// the order the map (or the read) holds it. Unsaved texts whose files are gone stay at the
// end, as a load keeps them.
export function inFolderOrder(order, files, read) {
  const below = (source, folder) => [...source].filter(([path]) => path.startsWith(folder));
  const ordered = new Map();
  for (const name of order) {
    if (name.endsWith('/')) {
      const known = below(files, name);
      for (const [path, content] of known.length > 0 ? known : below(read, name)) {
        ordered.set(path, content);
      }
    } else if (files.has(name)) {
      ordered.set(name, files.get(name));
    } else if (read.has(name)) {
      ordered.set(name, read.get(name));
    }
  }
  putBackUnsavedTexts(unsavedTexts(files), ordered);
  return ordered;
}
