// The page's name rules and small pure helpers about project paths. No DOM here, so the
// rules run under node as well as in the page.
//
// The rules are twins of the host's path rules and use the same two lists, both from
// contract/bridge.json, with three differences in matching: the extension is the text after
// the last "." of the whole path (or the whole path when it has none); a path is split at "/"
// only and every piece is tested, so "." and ".." pieces are blocked; names are lower-cased
// with full Unicode lower-casing rather than A-Z only.

import {
  OCTET_STREAM,
  contentTypeFor,
  fileKind,
  pageExtension,
  projectExtensions,
  workerContentTypeFor,
} from './content-types.js';
import { blockedNames, limits } from './bridge-contract.js';
import { messages } from './messages.js';

// A name that is one of these (in any letter case), or starts with ".", is never listed,
// created or written: the host's list (contract/bridge.json).
const blockedNameSet = new Set(blockedNames);

// The extensions a project file may have.
export const allowedExtensions = projectExtensions;
const allowedExtensionSet = new Set(allowedExtensions);

export function isBlockedName(name) {
  const lowered = name.toLowerCase();
  return lowered.startsWith('.') || blockedNameSet.has(lowered);
}

export function isBlockedPath(path) {
  return path.split('/').some(isBlockedName);
}

export function isAllowedFile(path) {
  return allowedExtensionSet.has(pageExtension(path));
}

export function isImageFile(path) {
  return fileKind(path) === 'image';
}

// The type an image's Blob is held with: the virtual server's label for it.
export function imageMimeType(path) {
  return isImageFile(path) ? workerContentTypeFor(path) : OCTET_STREAM;
}

// Sound, video or font: held as a Blob of type mediaMimeType.
export function isMediaFile(path) {
  return fileKind(path) === 'media';
}

export function mediaMimeType(path) {
  return isMediaFile(path) ? contentTypeFor(path) : OCTET_STREAM;
}

// True for every file the page holds as a Blob rather than as text.
export function isBinaryFile(path) {
  return isImageFile(path) || isMediaFile(path);
}

// The name check for new files and renames. A name may lead through folders ("images/고양이.png"),
// each piece tested; the rules are tried in order and the first one the name breaks gives the
// pupil's message. A folder's name is tested by the same rules but the type's.
const piecesOf = (name) => name.split('/');
const hasOuterSpaces = (piece) => piece !== piece.trim();

function folderRules(spacesMessage) {
  return [
    [(name) => name === '' || piecesOf(name).some(hasOuterSpaces), spacesMessage],
    [(name) => name.includes('\\'), messages.nameHasBackslash],
    [
      (name) => name.startsWith('/') || name.includes('..') || piecesOf(name).includes('.'),
      messages.nameLeavesFolder,
    ],
    [(name) => piecesOf(name).includes(''), messages.nameHasEmptyPiece],
    [(name) => isBlockedPath(name), messages.nameIsHidden],
  ];
}

const nameRules = [...folderRules(messages.nameHasOuterSpaces), [(name) => !isAllowedFile(name), messages.nameHasWrongType]];
const folderNameRules = folderRules(messages.folderNameHasOuterSpaces);

function firstBroken(rules, name) {
  for (const [breaks, message] of rules) {
    if (breaks(name)) return message;
  }
  return '';
}

// The message of the first rule the file's path breaks, or '' when it passes.
export function checkFileName(name) {
  return firstBroken(nameRules, name);
}

// The message of the first rule a new folder's path breaks, or '' when it passes.
export function checkFolderName(name) {
  return firstBroken(folderNameRules, name);
}

// Whether any of `paths` lies inside `folder` (at any depth).
export function folderHolds(folder, paths) {
  const prefix = `${folder}/`;
  for (const path of paths) {
    if (path.startsWith(prefix)) return true;
  }
  return false;
}

// The largest file a pupil may bring into the project (the host refuses larger ones too).
export const importLimitBytes = limits.importFileBytes;

// Why a file of that name and size may not be brought in (the name check's message, or the
// size's), or '' when it may.
export function importRefusal(name, size) {
  return checkFileName(name) || (size > importLimitBytes ? messages.fileTooLarge : '');
}

// The folder a file brought in goes to: that of the file shown, when it is in a subfolder,
// else the top ('').
export function importFolder(currentFile) {
  const cut = typeof currentFile === 'string' ? currentFile.lastIndexOf('/') : -1;
  return cut > 0 ? currentFile.slice(0, cut) : '';
}

// One collator for every comparison: a.localeCompare(b, 'ko') gives the same order but sets
// up a collator on each call, which made sorting a thousand paths take a tenth of a second.
const koreanOrder = new Intl.Collator('ko');

export function sortFilePaths(paths) {
  return [...paths].sort((a, b) => {
    if (a === b) return 0;
    if (a === 'index.html') return -1;
    if (b === 'index.html') return 1;
    return koreanOrder.compare(a, b);
  });
}

// The host lists a folder's files by the UTF-8 bytes of their paths. UTF-8 orders as code
// points do, which differs from the script's own string order (UTF-16 units) only where a
// character beyond U+FFFF meets one from U+E000 to U+FFFF.
export function comparePathBytes(a, b) {
  const length = Math.min(a.length, b.length);
  for (let index = 0; index < length; index += 1) {
    if (a.charCodeAt(index) !== b.charCodeAt(index)) {
      return a.codePointAt(index) < b.codePointAt(index) ? -1 : 1;
    }
  }
  return a.length - b.length;
}

const textBadges = new Map([
  ['html', 'HTML'],
  ['htm', 'HTML'],
  ['css', 'CSS'],
  ['js', 'JS'],
  ['mjs', 'JS'],
  ['json', 'JSON'],
  ['txt', 'TXT'],
  ['md', 'MD'],
]);

export function fileTypeBadge(path) {
  if (isImageFile(path)) return 'IMG';
  return textBadges.get(pageExtension(path)) ?? 'FILE';
}

// The project path a browser engine means by a script's file name: engines name a file by
// its last part ("game.js" for "js/game.js"), a page with its query ("index.html?t=1"), and
// both percent-encoded ("%EA%B2%8C%EC%9E%84.js" for "게임.js"). The path itself first, else
// the first path that ends so; undefined when none does.
export function pathNamedByEngine(fileName, paths) {
  const name = engineFileName(fileName);
  if (!name) return undefined;
  const list = [...paths];
  return list.find((path) => path === name) ?? list.find((path) => path.endsWith(`/${name}`));
}

// An engine's file name as the pupil wrote it: without a query or a fragment, decoded.
export function engineFileName(fileName) {
  const name = String(fileName ?? '').replace(/[?#].*$/s, '');
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

export function folderNameFromPath(path) {
  const pieces = String(path ?? '')
    .split(/[/\\]/)
    .filter((piece) => piece !== '');
  return pieces.length > 0 ? pieces[pieces.length - 1] : messages.unnamedFolder;
}
