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
