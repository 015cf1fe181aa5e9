// The README's architecture section draws the folders as they are: every source file of the
// host (native/src/**), every module of the page (web/src/**), the contract's files and every
// folder they sit in are named in its map. A file added without its line in the map fails here.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { basename, extname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const readme = readFileSync(join(repo, 'README.md'), 'utf8');

// The map: the first code block of the section "## Architecture".
function architectureMap() {
  const section = readme.split(/^## /m).find((part) => part.startsWith('Architecture\n'));
  assert.ok(section, 'README.md has no section "## Architecture"');
  const map = /```\n([\s\S]*?)\n```/.exec(section);
  assert.ok(map, 'the architecture section has no map (a code block)');
  return map[1];
}

// Every file below `folder` (relative to the repository) whose name ends in one of `extensions`.
function filesUnder(folder, extensions) {
  return readdirSync(join(repo, folder), { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && extensions.includes(extname(entry.name)))
    .map((entry) => relative(repo, join(entry.parentPath, entry.name)));
}

// Whether `name` stands in `text` as a word of its own (not inside a longer name).
const names = (text, name) =>
  new RegExp(`(^|[^\\w-])${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}([^\\w-]|$)`, 'm').test(text);

test("the README's map names every source file and folder of the host, the page and the contract", () => {
  const map = architectureMap();
  const files = [
    ...filesUnder('native/src', ['.cpp', '.h']),
    ...filesUnder('web/src', ['.js']),
    ...filesUnder('contract', ['.json', '.mjs']),
  ];
  assert.ok(files.length > 50, `only ${files.length} source files found: has the layout moved?`);
  const folders = new Set(files.map((file) => relative(repo, join(repo, file, '..'))).filter((folder) => folder.split('/').length > 2));
  const unnamed = [
    ...files.filter((file) => !names(map, basename(file, extname(file)))),
    ...[...folders].filter((folder) => !names(map, basename(folder))).map((folder) => `${folder}/`),
  ];
  assert.deepEqual(unnamed, [], `the README's architecture map does not name:\n${unnamed.join('\n')}`);
});
