// Pure helpers of the preview console and the absolute-path hint: no DOM, so they run
// anywhere (and under node's test runner).

import { messages } from './messages.js';
import { state } from './state.js';
import { engineFileName, pathNamedByEngine } from './file-rules.js';

// A runtime error's entry: where it happened on the first line, the message on the second.
// The place is the project's own path of the file the engine named (never its address or
// the preview's query); the line number is left out when the browser gives none (0 or
// missing). `paths`: the project's paths.
export function formatRuntimeError(message, lineNumber, fileName, paths = state.projectFiles.keys()) {
  const name = fileName ? (pathNamedByEngine(fileName, paths) ?? engineFileName(fileName)) : '';
  const place = name ? `[${name}] ` : '';
  const line = lineNumber ? messages.lineNumber(lineNumber) : messages.noLineNumber;
  return `${place}${line}\n❌ ${message}`;
}

// A drive path ("C:\Users") or a file URL works only on the pupil's own computer: served
// pages cannot load it.
const drivePath = /[A-Za-z]:\\[\\A-Za-z0-9_\s.-]/;
const fileUrl = /file:\/\/\/[^\s"'<>]/;

export const ABSOLUTE_PATH_HINT = messages.absolutePathHint;

// One finding per text file that mentions such an address, in the map's order. The message
// is the file's path followed by the hint sentence; the panel shows the path in bold.
export function findAbsolutePaths(files) {
  const findings = [];
  for (const [path, content] of files) {
    if (typeof content !== 'string') continue;
    if (drivePath.test(content) || fileUrl.test(content)) {
      findings.push({ id: 'absolute-path', file: path, type: 'error', message: `${path}${ABSOLUTE_PATH_HINT}` });
    }
  }
  return findings;
}
