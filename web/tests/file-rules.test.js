import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkFileName,
  checkFolderName,
  comparePathBytes,
  fileTypeBadge,
  folderHolds,
  folderNameFromPath,
  imageMimeType,
  importFolder,
  importLimitBytes,
  importRefusal,
  isAllowedFile,
  isBinaryFile,
  isBlockedName,
  isBlockedPath,
  isImageFile,
  mediaMimeType,
  sortFilePaths,
} from '../src/base/file-rules.js';
import { messages } from '../src/base/messages.js';

function checkTable(fn, cases) {
  for (const [input, expected] of cases) {
    assert.equal(fn(input), expected, `${fn.name}(${JSON.stringify(input)}) should be ${expected}`);
  }
}

test('isBlockedName: hidden names and the eleven whole names, any letter case', () => {
  checkTable(isBlockedName, [
    ['.env', true],
    ['.git', true],
    ['.', true],
    ['..', true],
    ['node_modules', true],
    ['Node_Modules', true],
    ['DIST', true],
    ['build', true],
    ['target', true],
    ['coverage', true],
    ['__pycache__', true],
    ['package-lock.json', true],
    ['pnpm-lock.yaml', true],
    ['yarn.lock', true],
    ['conan.lock', true],
    ['native', true],
    // whole-name comparison only
    ['dist2', false],
    ['my-build', false],
    ['node_modules_old', false],
    ['src', false],
    ['index.html', false],
    ['', false],
    ['TARGET', true],
    // Full Unicode lower-casing, unlike the host's A-Z folding: the Kelvin sign (U+212A)
    // lower-cases to an ASCII "k", so this name is blocked on the page only.
    ['YARN.LOC\u212A', true],
    ['CONAN.LOC\u212A', true],
    ['ＤＩＳＴ', false], // full-width letters stay full-width
  ]);
});

test('isBlockedPath tests every piece split at "/" only', () => {
  checkTable(isBlockedPath, [
    ['index.html', false],
    ['css/style.css', false],
    ['a//b.css', false], // empty pieces are never blocked
    ['/index.html', false],
    ['./index.html', true], // "." begins with "."
    ['../index.html', true],
    ['sub/../index.html', true],
    ['node_modules/x/index.js', true],
    ['src/.hidden/a.js', true],
    ['src/Dist/app.js', true],
    ['img/.DS_Store', true],
    ['a\\.env', false], // backslash is not a separator on the page
  ]);
});

test('isAllowedFile takes the extension after the last "." of the whole path', () => {
  checkTable(isAllowedFile, [
    ['index.html', true],
    ['page.HTM', true],
    ['app.mjs', true],
    ['data.json', true],
    ['notes.md', true],
    ['notes.txt', true],
    ['Photo.PNG', true],
    ['icon.ico', true],
    ['song.mp3', true],
    ['clip.webm', true],
    ['font.woff2', true],
    ['README', false],
    ['script.ts', false],
    ['archive.tar.gz', false],
    ['.env', false],
    // no "." at all: the whole path is the extension, so a top-level "html" passes
    ['html', true],
    ['css', true],
    ['dir.js/readme', false],
    ['v1.2/html', false], // extension is "2/html"
  ]);
});

test('isImageFile and imageMimeType by page extension', () => {
  const cases = [
    ['logo.png', true, 'image/png'],
    ['a.JPG', true, 'image/jpeg'],
    ['a.jpeg', true, 'image/jpeg'],
    ['a.gif', true, 'image/gif'],
    ['icon.svg', true, 'image/svg+xml'],
    ['fav.ico', true, 'image/x-icon'],
    ['logo.webp', true, 'application/octet-stream'],
    ['style.css', false, 'application/octet-stream'],
    ['song.mp3', false, 'application/octet-stream'],
  ];
  for (const [path, image, type] of cases) {
    assert.equal(isImageFile(path), image, `isImageFile(${path})`);
    assert.equal(imageMimeType(path), type, `imageMimeType(${path})`);
  }
});

test('sounds, videos and fonts are held as typed Blobs; text files are not', () => {
  const cases = [
    ['song.mp3', true, 'audio/mpeg'],
    ['beep.WAV', true, 'audio/wav'],
    ['clip.mp4', true, 'video/mp4'],
    ['clip.webm', true, 'video/webm'],
    ['font.woff', true, 'font/woff'],
    ['font.woff2', true, 'font/woff2'],
    ['photo.png', true, 'application/octet-stream'],
    ['index.html', false, 'application/octet-stream'],
    ['data.json', false, 'application/octet-stream'],
  ];
  for (const [path, binary, type] of cases) {
    assert.equal(isBinaryFile(path), binary, `isBinaryFile(${path})`);
    assert.equal(mediaMimeType(path), type, `mediaMimeType(${path})`);
  }
});

test('fileTypeBadge', () => {
  checkTable(fileTypeBadge, [
    ['index.html', 'HTML'],
    ['page.htm', 'HTML'],
    ['style.css', 'CSS'],
    ['script.js', 'JS'],
    ['app.mjs', 'JS'],
    ['icon.svg', 'IMG'],
    ['Photo.PNG', 'IMG'],
    ['data.json', 'JSON'],
    ['notes.txt', 'TXT'],
    ['notes.md', 'MD'],
    ['song.mp3', 'FILE'],
    ['font.woff2', 'FILE'],
    ['html', 'HTML'],
  ]);
});

test('sortFilePaths puts the top-level index.html first, then Korean locale order', () => {
  const input = ['style.css', '하늘.png', 'sub/index.html', 'app.js', 'index.html', '가방.js', 'css/a.css', 'Zebra.md', 'apple.txt'];
  const sorted = sortFilePaths(input);
  assert.deepEqual(sorted, [
    'index.html',
    // Korean collation puts Hangul before Latin letters and ignores letter case, where a
    // code-unit sort would put 'Zebra.md' first and Hangul last.
    '가방.js',
    '하늘.png',
    'app.js',
    'apple.txt',
    'css/a.css',
    'style.css',
    'sub/index.html',
    'Zebra.md',
  ]);
  assert.deepEqual(input[0], 'style.css', 'the input array is left unchanged');
});

test('sortFilePaths keeps a lone list and one without index.html in locale order', () => {
  assert.deepEqual(sortFilePaths([]), []);
  assert.deepEqual(sortFilePaths(['index.html']), ['index.html']);
  assert.deepEqual(sortFilePaths(['b.css', 'a.css', 'INDEX.HTML']), ['a.css', 'b.css', 'INDEX.HTML']);
});

test('folderNameFromPath takes the last non-empty piece of "/" or "\\" separated paths', () => {
  checkTable(folderNameFromPath, [
    ['/home/pupil/cookie-game', 'cookie-game'],
    ['/home/pupil/cookie-game/', 'cookie-game'],
    ['C:\\Users\\pupil\\내 프로젝트', '내 프로젝트'],
    ['C:\\Users\\pupil/mixed\\last', 'last'],
    ['/', '프로젝트 폴더'],
    ['', '프로젝트 폴더'],
    ['\\\\', '프로젝트 폴더'],
    ['relative', 'relative'],
  ]);
});

test('comparePathBytes orders paths as their UTF-8 bytes do, as the host lists them', () => {
  const paths = [
    'b.txt',
    '\u{1F600}.txt', // F0 9F 98 80: after every character of the basic plane
    '\uFB00.txt', // EF AC 80; a code-unit sort puts it after the emoji's D83D
    '\uE000.txt',
    '\uD7FF.txt',
    '한글.txt',
    'a/b.css',
    'a.css',
    'a',
    'A.css',
    '\u{1F601}.txt',
    'a-b.css',
  ];
  const bytes = (path) => Buffer.from(path, 'utf8');
  const expected = [...paths].sort((a, b) => Buffer.compare(bytes(a), bytes(b)));
  assert.deepEqual([...paths].sort(comparePathBytes), expected);
  assert.deepEqual(expected.slice(0, 5), ['A.css', 'a', 'a-b.css', 'a.css', 'a/b.css']);
  assert.deepEqual(expected.slice(-4), ['\uE000.txt', '\uFB00.txt', '\u{1F600}.txt', '\u{1F601}.txt']);
  assert.equal(comparePathBytes('same.txt', 'same.txt'), 0);
});

test('importRefusal: the name rules of a new file first, then the 20 MB limit', () => {
  const limit = importLimitBytes;
  const cases = [
    ['고양이 사진.PNG', limit, ''],
    ['song.mp3', 0, ''],
    ['movie.mp4', limit + 1, messages.fileTooLarge],
    ['notes.doc', 10, messages.nameHasWrongType],
    ['.hidden.png', 10, messages.nameIsHidden],
    ['package-lock.json', 10, messages.nameIsHidden],
    [' cat.png', 10, messages.nameHasOuterSpaces],
    ['a..png', limit + 1, messages.nameLeavesFolder],
    ['README', limit + 1, messages.nameHasWrongType],
  ];
  for (const [name, size, expected] of cases) {
    assert.equal(importRefusal(name, size), expected, `${name} (${size} bytes)`);
  }
});

test("importFolder: the shown file's folder, or the top", () => {
  checkTable(importFolder, [
    ['index.html', ''],
    ['img/cat.png', 'img'],
    ['pages/사진/a.html', 'pages/사진'],
    [null, ''],
    [undefined, ''],
  ]);
});

// The name check of new files, renames and moves: a path may lead through folders, and every
// piece of it is tested; the first rule broken gives the message.
test('checkFileName: paths through folders pass, each rule refuses with its message, in order', () => {
  const m = messages;
  checkTable(checkFileName, [
    ['index.html', ''],
    ['my page.html', ''],
    ['INDEX.HTML', ''],
    ['css', ''], // a whole path without a dot is its own extension (the host refuses it)
    ['images/고양이.png', ''],
    ['css/style.css', ''],
    ['art/animals/cat.webp', ''],
    ['sounds/bell.mp3', ''],
    ['', m.nameHasOuterSpaces],
    [' a.html', m.nameHasOuterSpaces],
    ['a.html ', m.nameHasOuterSpaces],
    ['images /cat.png', m.nameHasOuterSpaces],
    ['images/ cat.png', m.nameHasOuterSpaces],
    [' ../a.html', m.nameHasOuterSpaces],
    ['a\\b.html', m.nameHasBackslash],
    ['images\\..\\a.png', m.nameHasBackslash],
    ['../a.html', m.nameLeavesFolder],
    ['/a.html', m.nameLeavesFolder],
    ['/etc/passwd.txt', m.nameLeavesFolder],
    ['a/../../a.html', m.nameLeavesFolder],
    ['./a.html', m.nameLeavesFolder],
    ['a/./b.html', m.nameLeavesFolder],
    ['a..html', m.nameLeavesFolder],
    ['..', m.nameLeavesFolder],
    ['images//cat.png', m.nameHasEmptyPiece],
    ['images/', m.nameHasEmptyPiece],
    ['.env', m.nameIsHidden],
    ['Dist', m.nameIsHidden],
    ['package-lock.json', m.nameIsHidden],
    ['node_modules/a.js', m.nameIsHidden],
    ['images/.secret.png', m.nameIsHidden],
    ['src/build/app.js', m.nameIsHidden],
    ['notes.doc', m.nameHasWrongType],
    ['README', m.nameHasWrongType],
    ['images/cat', m.nameHasWrongType],
    ['v1.2/html', m.nameHasWrongType],
  ]);
});

test('checkFolderName: the same rules without the type, for folders at any depth', () => {
  const m = messages;
  checkTable(checkFolderName, [
    ['images', ''],
    ['art/animals', ''],
    ['그림', ''],
    ['style.css', ''], // a folder may have a dot in its name
    ['', m.folderNameHasOuterSpaces],
    [' images', m.folderNameHasOuterSpaces],
    ['art /cats', m.folderNameHasOuterSpaces],
    ['art\\cats', m.nameHasBackslash],
    ['..', m.nameLeavesFolder],
    ['/images', m.nameLeavesFolder],
    ['.', m.nameLeavesFolder],
    ['art//cats', m.nameHasEmptyPiece],
    ['.git', m.nameIsHidden],
    ['node_modules', m.nameIsHidden],
    ['art/Dist', m.nameIsHidden],
  ]);
});

test('folderHolds: a path at any depth below the folder, never one that only starts alike', () => {
  const paths = ['index.html', 'images/cat.png', 'art/animals/dog.png', 'imagesold.png'];
  const cases = [
    ['images', true],
    ['art', true],
    ['art/animals', true],
    ['art/ani', false],
    ['image', false],
    ['index.html', false],
    ['sounds', false],
  ];
  for (const [folder, expected] of cases) {
    assert.equal(folderHolds(folder, paths), expected, folder);
  }
});
