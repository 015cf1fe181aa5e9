// What the page's start script (src/main.js and every module it imports statically) leaves
// out: code the page needs only later comes in chunks of its own, fetched with import() once
// the page has started, so that it never lengthens the window's start-up
// (bench/window/startup.sh).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const srcDir = join(webDir, 'src');

// Static imports and re-exports only; import() is how a module asks for a later chunk.
function staticImports(source) {
  const patterns = [/^\s*(?:import|export)\s[^'"]*?\sfrom\s+['"]([^'"]+)['"]/gms, /^\s*import\s+['"]([^'"]+)['"]/gm];
  return patterns.flatMap((pattern) => [...source.matchAll(pattern)].map((match) => match[1]));
}

// -> Map of what the start script holds: a source file's path under src/, or a package's
// name, to the module that imported it first.
function startScriptModules() {
  const reached = new Map([['main.js', null]]);
  const queue = [join(srcDir, 'main.js')];
  while (queue.length) {
    const file = queue.shift();
    const importer = relative(srcDir, file);
    for (const specifier of staticImports(readFileSync(file, 'utf8'))) {
      if (!specifier.startsWith('.')) {
        const name = specifier.split('/')[0];
        if (!reached.has(name)) reached.set(name, importer);
        continue;
      }
      const target = resolve(dirname(file), specifier);
      const name = relative(srcDir, target);
      if (reached.has(name) || !existsSync(target)) continue;
      reached.set(name, importer);
      queue.push(target);
    }
  }
  return reached;
}

const laterChunks = [
  { module: 'base/loop-guard.js', why: "the preview's loop guard, needed once a preview runs" },
  { module: 'acorn', why: "the loop guard's JavaScript parser, most of the page's code" },
];

test('the start script leaves the loop guard and its parser to a chunk fetched after start-up', () => {
  const reached = startScriptModules();
  assert.ok(reached.has('app/start-page.js'), 'the walk follows the start script from main.js');
  for (const { module, why } of laterChunks) {
    assert.ok(
      !reached.has(module),
      `${module} (${why}) is imported statically by ${reached.get(module)}: load it with import() instead`,
    );
  }
});
