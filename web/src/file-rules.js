// The page's name rules and small pure helpers about project paths. No DOM here, so the
// rules run under node as well as in the page.
//
// The rules are twins of the host's path rules and use the same two lists, with three
// differences in matching: the extension is the text after the last "." of the whole path
// (or the whole path when it has none); a path is split at "/" only and every piece is
// tested, so "." and ".." pieces are blocked; names are lower-cased with full Unicode
// lower-casing rather than A-Z only.

const blockedNames = new Set([
  'node_modules',
  'dist',
  'build',
  'target',
  'coverage',
  '__pycache__',
  'package-lock.json',
  'pnpm-lock.yaml',
  'yarn.lock',
  'conan.lock', // lock file of the host's C++ package manager
  'native', // where a desktop-host project keeps its native sources
]);

const allowedExtensions = new Set([
  'html', 'htm', 'css', 'js', 'mjs', 'json', 'txt', 'md',
  'png', 'jpg', 'jpeg', 'gif', 'svg', 'webp', 'ico',
  'mp3', 'wav', 'mp4', 'webm',
  'woff', 'woff2',
]);

const imageMimeTypes = new Map([
  ['png', 'image/png'],
  ['jpg', 'image/jpeg'],
  ['jpeg', 'image/jpeg'],
  ['gif', 'image/gif'],
  ['svg', 'image/svg+xml'],
  ['ico', 'image/x-icon'],
  ['webp', 'application/octet-stream'],
]);

// Sounds, videos and fonts cannot survive a UTF-8 round trip, so the page holds them as
// Blobs like images, typed by extension so that the preview can play and load them.
const mediaMimeTypes = new Map([
  ['mp3', 'audio/mpeg'],
  ['wav', 'audio/wav'],
  ['mp4', 'video/mp4'],
  ['webm', 'video/webm'],
  ['woff', 'font/woff'],
  ['woff2', 'font/woff2'],
]);

export function isBlockedName(name) {
  const lowered = name.toLowerCase();
  return lowered.startsWith('.') || blockedNames.has(lowered);
}

export function isBlockedPath(path) {
  return path.split('/').some(isBlockedName);
}

export function pageExtension(path) {
  const dot = path.lastIndexOf('.');
  return (dot < 0 ? path : path.slice(dot + 1)).toLowerCase();
}

export function isAllowedFile(path) {
  return allowedExtensions.has(pageExtension(path));
}

export function isImageFile(path) {
  return imageMimeTypes.has(pageExtension(path));
}

export function imageMimeType(path) {
  const type = imageMimeTypes.get(pageExtension(path));
  return type ?? 'application/octet-stream';
}

// Sound, video or font: held as a Blob of type mediaMimeType.
export function isMediaFile(path) {
  return mediaMimeTypes.has(pageExtension(path));
}

export function mediaMimeType(path) {
  return mediaMimeTypes.get(pageExtension(path)) ?? 'application/octet-stream';
}

// True for every file the page holds as a Blob rather than as text.
export function isBinaryFile(path) {
  return isImageFile(path) || isMediaFile(path);
}

export function sortFilePaths(paths) {
  return [...paths].sort((a, b) => {
    if (a === b) return 0;
    if (a === 'index.html') return -1;
    if (b === 'index.html') return 1;
    return a.localeCompare(b, 'ko');
  });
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

export function folderNameFromPath(path) {
  const pieces = String(path ?? '')
    .split(/[/\\]/)
    .filter((piece) => piece !== '');
  return pieces.length > 0 ? pieces[pieces.length - 1] : '프로젝트 폴더';
}
