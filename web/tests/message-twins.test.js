// Texts that both the page and the host show: the host keeps its own copy for when the page
// cannot give it (the leave warning of a page that only prevented the unload), and this test
// keeps each copy equal to the page's text.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { messages } from '../src/base/messages.js';

const header = readFileSync(
  resolve(dirname(fileURLToPath(import.meta.url)), '../../native/src/core/messages.h'),
  'utf8',
);

// The text of `name` in native/src/core/messages.h, its adjacent literals joined.
function nativeText(name) {
  const definition = new RegExp(`\\b${name}\\s*=\\s*((?:\\s*"[^"]*")+)\\s*;`).exec(header);
  assert.ok(definition, `${name} in native/src/core/messages.h`);
  return [...definition[1].matchAll(/"([^"]*)"/g)].map((match) => match[1]).join('');
}

const twins = [
  ['leaveWarning', 'kLeaveWarning'],
  ['fileTooLarge', 'kFileTooLarge'],
  ['noVirtualServerClient', 'kNoVirtualClient'],
];

for (const [pageKey, nativeName] of twins) {
  test(`the host's ${nativeName} is the page's ${pageKey}`, () => {
    assert.equal(nativeText(nativeName), messages[pageKey]);
  });
}
