// Keeps the page's modules in their layers: a module imports only from its own layer or
// the layers below, no import cycle exists, and every export is used by another module
// (or by a unit or end-to-end test).
//
//   0 base/      state, element lookups, pure rules and tables, announcements
//   1 services/  the host, the project folder on either road, the database, the virtual
//      host/     server (host/ holds the host's bridge clients, loaded on first use)
//   2 panels/    drawing and listening; handed the handlers they call
//   3 actions/   what the pupil's commands do, using the layers below
//   4 app/       the one wiring module; main.js is the entry
//   preview-bridges/  scripts for the previewed page, taken in as text (`?raw`): they import
//      nothing, so they sit below every layer

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const srcDir = join(webDir, 'src');

const layers = { 'preview-bridges': 0, base: 0, services: 1, host: 1, panels: 2, actions: 3, app: 4, 'main.js': 4 };

function jsFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return jsFiles(path);
    return entry.name.endsWith('.js') ? [path] : [];
  });
}

const name = (file) => relative(srcDir, file);
const layerOf = (file) => layers[name(file).split('/')[0]];

// Every module a file reaches: static imports and re-exports, import(), import.meta.glob().
function importsOf(file, source = readFileSync(file, 'utf8')) {
  const specifiers = [];
  const patterns = [
    /^\s*(?:import|export)\s[^'"]*?\sfrom\s+['"]([^'"]+)['"]/gms,
    /^\s*import\s+['"]([^'"]+)['"]/gm,
    /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g,
  ];
  for (const pattern of patterns) {
    for (const match of source.matchAll(pattern)) specifiers.push({ specifier: match[1], match });
  }
  for (const glob of source.matchAll(/import\.meta\.glob\(([^)]*)\)/g)) {
    for (const literal of glob[1].matchAll(/['"]([^'"]+)['"]/g)) {
      specifiers.push({ specifier: literal[1], match: glob, dynamic: true });
    }
  }
  return specifiers
    .filter(({ specifier }) => specifier.startsWith('.'))
    .map((entry) => ({ ...entry, target: resolve(dirname(file), entry.specifier.replace(/\?raw$/, '')) }));
}

const modules = jsFiles(srcDir);

test('every module of the page belongs to a layer', () => {
  const outside = modules.filter((file) => layerOf(file) === undefined).map(name);
  assert.deepEqual(outside, [], `modules outside preview-bridges/base/services/host/panels/actions/app: ${outside}`);
});

test('no module imports from a layer above its own', () => {
  const upward = [];
  for (const file of modules) {
    for (const { target } of importsOf(file)) {
      if (layerOf(target) > layerOf(file)) {
        upward.push(`${name(file)} (layer ${layerOf(file)}) imports ${name(target)} (layer ${layerOf(target)})`);
      }
    }
  }
  assert.deepEqual(upward, [], `upward imports:\n${upward.join('\n')}`);
});

test('the page has no import cycle', () => {
  const graph = new Map(modules.map((file) => [file, importsOf(file).map((entry) => entry.target)]));
  const cycles = [];
  const done = new Set();
  const visit = (file, trail) => {
    const at = trail.indexOf(file);
    if (at !== -1) {
      cycles.push([...trail.slice(at), file].map(name).join(' -> '));
      return;
    }
    if (done.has(file)) return;
    for (const next of graph.get(file) ?? []) visit(next, [...trail, file]);
    done.add(file);
  };
  for (const file of modules) visit(file, []);
  assert.deepEqual(cycles, [], `import cycles:\n${cycles.join('\n')}`);
});

test('every import names a module that exists', () => {
  const known = new Set(modules);
  const missing = modules.flatMap((file) =>
    importsOf(file)
      .filter(({ target }) => !known.has(target))
      .map(({ specifier }) => `${name(file)}: ${specifier}`),
  );
  assert.deepEqual(missing, [], `imports of missing modules:\n${missing.join('\n')}`);
});

// ---- unused exports ----

function exportedNames(source) {
  const names = [];
  for (const match of source.matchAll(/^export\s+(?:async\s+)?(?:function\*?|const|let|class)\s+([\w$]+)/gm)) {
    names.push(match[1]);
  }
  for (const match of source.matchAll(/^export\s*\{([^}]*)\}/gm)) {
    for (const part of match[1].split(',')) {
      const exported = part.trim().split(/\s+as\s+/).pop();
      if (exported) names.push(exported);
    }
  }
  return names;
}

// file -> names other modules take from it; a module loaded as a whole counts as fully used.
function usedNames(importers) {
  const used = new Map();
  const use = (file, names) => used.set(file, new Set([...(used.get(file) ?? []), ...names]));
  for (const file of importers) {
    const source = readFileSync(file, 'utf8');
    for (const { target, match, dynamic } of importsOf(file, source)) {
      const clause = match[0];
      const named = clause.match(/\{([^}]*)\}/);
      const namespace = clause.match(/\*\s+as\s+([\w$]+)/);
      if (dynamic || clause.includes('import(')) {
        use(target, ['*']);
      } else if (namespace) {
        const members = [...source.matchAll(new RegExp(`\\b${namespace[1]}\\.([\\w$]+)`, 'g'))];
        use(target, members.map((member) => member[1]));
      } else if (named) {
        use(target, named[1].split(',').map((part) => part.trim().split(/\s+as\s+/)[0]).filter(Boolean));
      }
    }
  }
  return used;
}

test('every export of the page is used by another module or a test', () => {
  const e2eDir = join(webDir, '../tests/e2e');
  const e2eFiles = readdirSync(e2eDir).filter((entry) => entry.endsWith('.js')).map((entry) => join(e2eDir, entry));
  const importers = [...modules, join(webDir, 'vite.config.js'), ...jsFiles(join(webDir, 'tests')), ...e2eFiles];
  const used = usedNames(importers);
  const unused = [];
  for (const file of modules) {
    const names = used.get(file) ?? new Set();
    if (names.has('*')) continue;
    for (const exported of exportedNames(readFileSync(file, 'utf8'))) {
      if (!names.has(exported)) unused.push(`${name(file)}: ${exported}`);
    }
  }
  assert.deepEqual(unused, [], `exports nobody imports:\n${unused.join('\n')}`);
});
