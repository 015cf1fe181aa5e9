// The page for a static web host, as a teacher makes it: scripts/build-web-app.sh zips one
// folder into build/tolami-school-web_<version>.zip; copied into a folder of a host, it starts
// and its service worker keeps every file it lists.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { openPage } from './browser-harness.js';
import { readZip } from './zip-reader.js';

const repoRoot = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const folder = 'tolami-school-web';

let archivePath;
let entries;
let unpacked;

before(async () => {
  const built = spawnSync('bash', ['scripts/build-web-app.sh'], {
    cwd: repoRoot,
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  assert.equal(built.status, 0, 'scripts/build-web-app.sh should build the archive');
  archivePath = built.stdout.trim().split('\n').at(-1);
  entries = await readZip(readFileSync(join(repoRoot, archivePath)));
  unpacked = mkdtempSync(join(tmpdir(), 'tolami-web-app-'));
  for (const entry of entries.filter((entry) => !entry.directory)) {
    const file = join(unpacked, entry.name);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, entry.bytes);
  }
});

after(() => {
  if (unpacked) rmSync(unpacked, { recursive: true, force: true });
});

test('the archive is named after the project version and holds one folder with the page, its worker and manifest', () => {
  const version = readFileSync(join(repoRoot, 'CMakeLists.txt'), 'utf8').match(/project\(\S+ VERSION (\S+)/)[1];
  assert.equal(archivePath, `build/tolami-school-web_${version}.zip`);
  const outside = entries.filter((entry) => !entry.name.startsWith(`${folder}/`)).map((entry) => entry.name);
  assert.deepEqual(outside, [], 'nothing outside the folder');
  const names = new Set(entries.map((entry) => entry.name));
  for (const file of ['index.html', 'sw.js', 'manifest.webmanifest', 'icons/icon-192.png']) {
    assert.ok(names.has(`${folder}/${file}`), `${file} in the folder`);
  }
  // Every file the worker keeps, of the page's and of the editor's, is in the folder.
  const worker = entries.find((entry) => entry.name === `${folder}/sw.js`).bytes.toString();
  for (const list of ['APP_SHELL_FILES', 'EDITOR_FILES']) {
    const kept = Object.keys(JSON.parse(new RegExp(`const ${list} = (\\{.*\\});`).exec(worker)[1]));
    assert.ok(kept.length > 0, `${list} lists files`);
    assert.deepEqual(kept.filter((file) => !names.has(`${folder}/${file}`)), [], `files of ${list} the folder lacks`);
  }
});

test('copied into a folder of a host, the page starts under its worker', async () => {
  const session = await openPage({ dir: join(unpacked, folder), base: '/tolami/', path: '/' });
  try {
    const worker = await session.page.evaluate(async () => ({
      controlled: navigator.serviceWorker.controller !== null,
      scope: (await navigator.serviceWorker.ready).scope,
    }));
    assert.deepEqual(worker, { controlled: true, scope: `${session.url}/` });
  } finally {
    await session.close();
  }
});
