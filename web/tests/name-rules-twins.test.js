// The page and the host refuse the same names: their two lists are written in two
// languages, and this test keeps them equal.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { allowedExtensions, blockedNames, importLimitBytes } from '../src/base/file-rules.js';

const nativeSrc = resolve(dirname(fileURLToPath(import.meta.url)), '../../native/src/core');

// The string literals of the C++ array `name`, wherever in native/src it is defined.
function nativeList(name) {
  for (const file of readdirSync(nativeSrc).filter((entry) => entry.endsWith('.cpp'))) {
    const source = readFileSync(join(nativeSrc, file), 'utf8');
    const definition = source.match(new RegExp(`\\b${name}\\b[^=;]*=\\s*\\{([^}]*)\\}`));
    if (definition) {
      const withoutComments = definition[1].replace(/\/\/[^\n]*/g, '');
      return [...withoutComments.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
    }
  }
  throw new Error(`no definition of ${name} in native/src`);
}

const cases = [
  ['blocked names', blockedNames, 'kBlockedNames'],
  ['allowed extensions', allowedExtensions, 'kAllowedExtensions'],
];

for (const [what, pageList, nativeName] of cases) {
  test(`the page's ${what} equal the host's ${nativeName}`, () => {
    assert.deepEqual([...pageList].sort(), nativeList(nativeName).sort());
  });
}

test("the page's import limit equals the host's kImportLimitBytes", () => {
  const header = readFileSync(join(nativeSrc, 'project_files.h'), 'utf8');
  const definition = /\bkImportLimitBytes\s*=\s*([\d\s*]+);/.exec(header);
  assert.ok(definition, 'kImportLimitBytes in native/src/core/project_files.h');
  const bytes = definition[1].split('*').reduce((product, factor) => product * Number(factor), 1);
  assert.equal(bytes, importLimitBytes);
});
