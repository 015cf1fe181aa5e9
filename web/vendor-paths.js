// Third-party files the page loads at run time from its own origin, so that it works without
// internet: the URL prefix on the page -> the folder inside node_modules. The prefixes name the
// installed versions (web/package.json pins them); the build hands them to the page
// (vite.config.js), and the end-to-end tests read them here.

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

function installedVersion(name) {
  const file = fileURLToPath(new URL(`node_modules/${name}/package.json`, import.meta.url));
  return JSON.parse(readFileSync(file, 'utf8')).version;
}

// The editor's AMD loader and its modules (…/loader.js).
export const monacoPath = `/npm/monaco-editor@${installedVersion('monaco-editor')}/min/vs`;
// The ZIP library (…/jszip.min.js).
export const jszipPath = `/npm/jszip@${installedVersion('jszip')}/dist`;

export const vendorFolders = [
  [monacoPath, 'monaco-editor/min/vs'],
  [jszipPath, 'jszip/dist'],
];

// The files of those folders that the page loads, which the service worker keeps so that the
// page starts without a network (app-shell.js). The editor's, in the order it asks for them
// (the worker keeps them after the page's own files, in this order): its loader, main module,
// style sheet, Korean language file and icon font; the tokenizer and language service of HTML
// (the first file shown is a page) with the worker that runs it; then those of the other
// languages it edits (panels/editor.js: CSS, JavaScript, JSON), the JavaScript service, by far
// the largest, last. The ZIP library belongs to the page's own files (the home view opens ZIPs).
const editorFilesLoaded = [
  'loader.js',
  'editor/editor.main.js',
  'editor/editor.main.css',
  'editor/editor.main.nls.ko.js',
  'base/browser/ui/codicons/codicon/codicon.ttf',
  'basic-languages/html/html.js',
  'language/html/htmlMode.js',
  'base/worker/workerMain.js',
  'base/common/worker/simpleWorker.nls.js',
  'language/html/htmlWorker.js',
  'basic-languages/css/css.js',
  'language/css/cssMode.js',
  'language/css/cssWorker.js',
  'basic-languages/javascript/javascript.js',
  'language/json/jsonMode.js',
  'language/json/jsonWorker.js',
  'language/typescript/tsMode.js',
  'language/typescript/tsWorker.js',
];

export const editorFiles = editorFilesLoaded.map((file) => `${monacoPath}/${file}`);

export const vendorFilesLoaded = [...editorFiles, `${jszipPath}/jszip.min.js`];
