// The host and the page each keep a table of content types (native/src/core/content_types.cpp and
// src/base/content-types.js). Their rows are written in two languages; this test reads the
// host's table from its source and holds each of its three views to the page's table:
//
// - the preview server (project files, over loopback HTTP) answers every file a project may
//   hold, as the page's table types it;
// - the in-window virtual server answers in the service worker's place, so it labels exactly
//   the worker's rows and nothing more;
// - the app scheme serves the page's own build: without charsets, JavaScript as text/javascript
//   (the page's table, which the dev and test servers use for the same files, says
//   application/javascript; both are JavaScript types), with rows for build files the page's
//   table has no use for (map, wasm, xml) and without the rows of project media (mp3, wav, mp4,
//   webm), which the build never holds. Where both carry an extension, the types agree.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  OCTET_STREAM,
  contentTypeFor,
  fileKind,
  projectExtensions,
  workerContentTypes,
} from '../src/base/content-types.js';

const hostFile = 'native/src/core/content_types.cpp';
const hostSource = readFileSync(resolve(dirname(fileURLToPath(import.meta.url)), '../..', hostFile), 'utf8');

// The rows of kTypes: { extension, type, uses: ['kPreview', ...] }, in the table's order.
function hostRows() {
  const table = /\bkTypes\[\]\s*=\s*\{([\s\S]*?)\n\};/.exec(hostSource);
  assert.ok(table, `no kTypes table in ${hostFile}`);
  const rowTexts = table[1].replace(/\/\/[^\n]*/g, '').matchAll(/\{\s*"([^"]*)"\s*,\s*"([^"]*)"\s*,\s*([^}]*)\}/g);
  const rows = [...rowTexts].map(([, extension, type, uses]) => ({
    extension,
    type,
    uses: uses.split('|').map((use) => use.trim()),
  }));
  assert.ok(rows.length > 0, `no rows read from kTypes in ${hostFile}`);
  return rows;
}

// extension -> type as one view of the host's table sees it: a view takes the first row it
// uses for an extension.
function hostView(use) {
  const view = {};
  for (const row of hostRows()) {
    if (row.uses.includes(use) && !(row.extension in view)) view[row.extension] = row.type;
  }
  return view;
}

// A type without its parameters, the JavaScript types under one name.
const javaScriptTypes = new Set(['text/javascript', 'application/javascript']);
function essence(type) {
  const bare = type.split(';')[0].trim().toLowerCase();
  return javaScriptTypes.has(bare) ? 'text/javascript' : bare;
}

// The page's table as the views see it: extension -> type, for the project's files and for
// the given extensions that the page's table types.
const projectTypes = Object.fromEntries(projectExtensions.map((extension) => [extension, contentTypeFor(`a.${extension}`)]));
const pageTypesOf = (extensions) =>
  Object.fromEntries(
    extensions
      .map((extension) => [extension, contentTypeFor(`a.${extension}`)])
      .filter(([, type]) => type !== OCTET_STREAM),
  );

const views = [
  {
    title: "the host's preview server types exactly the files a project may hold, as the page does",
    use: 'kPreview',
    page: () => projectTypes,
    pageName: 'projectExtensions with contentTypeFor',
    same: (host, page) => host === page,
  },
  {
    title: "the host's virtual server labels exactly the service worker's rows",
    use: 'kVirtual',
    page: () => workerContentTypes(),
    pageName: 'workerContentTypes()',
    same: (host, page) => host === page,
  },
  {
    title: "the app scheme types the page's own files as the page's table does, where both carry the extension",
    use: 'kPage',
    page: (hostTypes) => pageTypesOf(Object.keys(hostTypes)),
    pageName: 'contentTypeFor',
    same: (host, page) => essence(host) === essence(page),
    commonRowsOnly: true,
  },
];

for (const { title, use, page, pageName, same, commonRowsOnly } of views) {
  test(title, () => {
    const hostTypes = hostView(use);
    const pageTypes = page(hostTypes);
    const extensions = [...new Set([...Object.keys(hostTypes), ...Object.keys(pageTypes)])].sort();
    const differences = extensions
      .filter((extension) => {
        const [host, page] = [hostTypes[extension], pageTypes[extension]];
        if (host === undefined || page === undefined) return !commonRowsOnly;
        return !same(host, page);
      })
      .map(
        (extension) =>
          `${extension}: ${hostFile} (${use}) ${JSON.stringify(hostTypes[extension] ?? 'no row')}, ` +
          `content-types.js (${pageName}) ${JSON.stringify(pageTypes[extension] ?? 'no row')}`,
      );
    assert.deepEqual(differences, [], differences.join('\n'));
  });
}

test("the app scheme carries the page's own font, a file of the build that no project holds", () => {
  assert.equal(fileKind('a.ttf'), 'asset');
  assert.ok(hostView('kPage').ttf, `ttf missing from ${hostFile} (kPage)`);
});
