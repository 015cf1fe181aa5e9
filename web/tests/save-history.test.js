// The save history in the page's database, on an IndexedDB that lives in this process
// (fake-indexeddb): the upgrade from the database of the version before, recording, the
// limits and a rename. The tests run in order on one database, as the page uses it.
import 'fake-indexeddb/auto';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  databaseName,
  getBackup,
  listDrafts,
  listRecentProjects,
  openDatabase,
} from '../src/services/database.js';
import {
  listVersions,
  moveHistory,
  readVersionText,
  recordSavedText,
  recordUnsavedText,
  rememberOpenedTexts,
} from '../src/services/save-history.js';
import { historyLimits } from '../src/base/history-rules.js';
import { makeVersion3Database as makeVersion3DatabaseWith } from './fixtures/version3-database.js';

// The database of the version before, with one recent project, backup and draft.
const makeVersion3Database = () =>
  makeVersion3DatabaseWith({
    projects: { id: 'cat-game', name: 'cat-game', handle: null, updatedAt: 5 },
    backups: {
      id: 'folder:cat-game:slot:2',
      projectKey: 'folder:cat-game',
      slot: '2',
      projectName: 'cat-game',
      savedAt: 7,
      files: { 'index.html': '<h1>고양이</h1>' },
    },
    drafts: {
      id: 'folder:cat-game:draft:script.js',
      projectKey: 'folder:cat-game',
      path: 'script.js',
      text: 'let score = 1;',
      savedAt: 9,
    },
  });

// The texts of the file's versions, newest first.
const textsOf = async (key, path) => Promise.all((await listVersions(key, path)).map(readVersionText));
const key = 'native:/home/pupil/cat-game';

// How many records each history store holds for the project.
function projectRecordCounts(project) {
  return new Promise((resolve) => {
    const request = indexedDB.open(databaseName);
    request.onsuccess = () => {
      const database = request.result;
      const range = IDBKeyRange.bound([project], [project, []]);
      const transaction = database.transaction(['history', 'historyTexts']);
      const counts = {};
      for (const name of ['history', 'historyTexts']) {
        transaction.objectStore(name).count(range).onsuccess = (event) => {
          counts[name] = event.target.result;
        };
      }
      transaction.oncomplete = () => {
        database.close();
        resolve(counts);
      };
    };
  });
}

test('the upgrade keeps recent projects, backups and drafts of the version before', async () => {
  await makeVersion3Database();
  await openDatabase();
  assert.deepEqual(
    (await listRecentProjects()).map(({ id, updatedAt }) => ({ id, updatedAt })),
    [{ id: 'cat-game', updatedAt: 5 }],
  );
  assert.deepEqual((await getBackup('folder:cat-game', '2')).files, { 'index.html': '<h1>고양이</h1>' });
  assert.deepEqual(await listDrafts('folder:cat-game'), [{ path: 'script.js', text: 'let score = 1;' }]);
  assert.deepEqual(await listVersions('folder:cat-game', 'index.html'), [], 'the new history starts empty');
});

test('saves are recorded newest first, the opening text before the first, never the same text twice in a row', async () => {
  rememberOpenedTexts(key, new Map([['index.html', 'a\nb'], ['logo.png', new Blob(['x'])], ['style.css', 'p {}']]));
  assert.equal(await recordSavedText(key, 'index.html', 'a\nb\nc'), true);
  assert.equal(await recordSavedText(key, 'index.html', 'a\nb\nc'), true, 'saving the same text again');
  await recordSavedText(key, 'index.html', 'a\nB');
  const versions = await listVersions(key, 'index.html');
  assert.deepEqual(await textsOf(key, 'index.html'), ['a\nB', 'a\nb\nc', 'a\nb']);
  assert.deepEqual(versions.map((version) => version.kind), ['save', 'save', 'opened']);
  assert.deepEqual(versions.map(({ added, removed }) => [added, removed]), [[1, 2], [1, 0], [2, 0]]);
  assert.ok(versions[0].savedAt > versions[1].savedAt && versions[1].savedAt > versions[2].savedAt);

  // A file saved unchanged since the opening has one version; its opening text is not
  // recorded again at a later save.
  await recordSavedText(key, 'style.css', 'p {}');
  await recordSavedText(key, 'style.css', 'p { color: red; }');
  assert.deepEqual(await textsOf(key, 'style.css'), ['p { color: red; }', 'p {}']);

  // Images are never recorded; another project's file of the same name has its own history.
  assert.equal(await recordSavedText(key, 'logo.png', 'x'), false);
  assert.deepEqual(await listVersions(key, 'logo.png'), []);
  assert.deepEqual(await listVersions('native:/home/pupil/dog-game', 'index.html'), []);
});

test('unsaved text and a backup restore are versions of their own kind', async () => {
  await recordUnsavedText(key, 'index.html', 'a\nB\n<p>덜 쓴 줄');
  await recordSavedText(key, 'index.html', 'from the backup', 'backup');
  const versions = (await listVersions(key, 'index.html')).slice(0, 2);
  assert.deepEqual(versions.map(({ kind }) => kind), ['backup', 'unsaved']);
  assert.deepEqual((await textsOf(key, 'index.html')).slice(0, 2), ['from the backup', 'a\nB\n<p>덜 쓴 줄']);
});

test('a file keeps its newest versions up to the count, the oldest going first', async () => {
  const path = 'counter.js';
  const count = historyLimits.versionsPerFile + 5;
  for (let index = 0; index < count; index += 1) await recordSavedText(key, path, `let n = ${index};`);
  const texts = await textsOf(key, path);
  assert.equal(texts.length, historyLimits.versionsPerFile);
  assert.equal(texts[0], `let n = ${count - 1};`);
  assert.equal(texts.at(-1), 'let n = 5;');
});

test('a project beyond its size drops its oldest versions of any file first', async () => {
  const project = 'folder:big-game';
  const big = (letter) => letter.repeat(6 * 1024 * 1024);
  await recordSavedText(project, 'a.js', big('a'));
  await recordSavedText(project, 'b.js', big('b'));
  await recordSavedText(project, 'a.js', big('c'));
  assert.equal((await listVersions(project, 'a.js')).length, 2);
  // 24 MB with the fourth: the oldest (a.js's first) goes.
  await recordSavedText(project, 'b.js', big('d'));
  assert.deepEqual((await textsOf(project, 'a.js')).map((text) => text[0]), ['c']);
  assert.deepEqual((await textsOf(project, 'b.js')).map((text) => text[0]), ['d', 'b']);
  // A dropped version's text goes with it.
  assert.deepEqual(await projectRecordCounts(project), { history: 3, historyTexts: 3 });
  // Other projects keep theirs.
  assert.ok((await listVersions(key, 'index.html')).length > 0);
});

test('a rename carries the history to the new name, joining what a deleted file left there', async () => {
  await recordSavedText(key, 'new.js', 'left by a deleted new.js');
  await recordSavedText(key, 'old.js', 'one');
  await recordSavedText(key, 'old.js', 'two');
  assert.equal(await moveHistory(key, 'old.js', 'new.js'), true);
  assert.deepEqual(await listVersions(key, 'old.js'), []);
  const moved = await listVersions(key, 'new.js');
  assert.deepEqual(await textsOf(key, 'new.js'), ['two', 'one', 'left by a deleted new.js']);
  assert.ok(moved.every((version) => version.path === 'new.js'));
  // The next save goes on from there.
  await recordSavedText(key, 'new.js', 'three');
  assert.deepEqual((await textsOf(key, 'new.js')).slice(0, 2), ['three', 'two']);
});

test('a rename keeps every version when the moved ones have the times of versions already there', async (t) => {
  // Versions are keyed by their time: saves in one millisecond on both paths.
  t.mock.method(Date, 'now', () => 1_700_000_000_000);
  const project = 'folder:same-times';
  await recordSavedText(project, 'b.js', 'left by a deleted b.js');
  await recordSavedText(project, 'a.js', 'one');
  await recordSavedText(project, 'a.js', 'two');
  assert.equal(await moveHistory(project, 'a.js', 'b.js'), true);
  assert.deepEqual(await textsOf(project, 'b.js'), ['two', 'one', 'left by a deleted b.js']);
  assert.deepEqual(await listVersions(project, 'a.js'), []);
});

test('the opening text moves with a rename made before the first save', async () => {
  const project = 'folder:rename-first';
  rememberOpenedTexts(project, new Map([['a.js', 'opened']]));
  await moveHistory(project, 'a.js', 'b.js');
  await recordSavedText(project, 'b.js', 'saved');
  assert.deepEqual(await textsOf(project, 'b.js'), ['saved', 'opened']);
});
