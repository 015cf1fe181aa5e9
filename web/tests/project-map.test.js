// The project map after a file operation: the order of a fresh load from a folder's
// top-level names, the contents taken from the map before what was read, and the unsaved
// texts a load keeps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../src/base/state.js';
import { heldContent, inFolderOrder, inPathByteOrder, putBackUnsavedTexts, unsavedTexts } from '../src/services/project-map.js';

const map = (entries) => new Map(Object.entries(entries));

// [name, the folder's top-level names, the map, what was read, unsaved paths, expected entries]
const orderCases = [
  [
    'top-level files in the folder order, folders keep the order of their paths in the map',
    ['b.css', 'img/', 'a.html'],
    { 'a.html': 'A', 'img/z.png': 'Z', 'img/y.png': 'Y', 'b.css': 'B' },
    {},
    [],
    [['b.css', 'B'], ['img/z.png', 'Z'], ['img/y.png', 'Y'], ['a.html', 'A']],
  ],
  [
    'the map wins over what was read; what the map lacks comes from the read',
    ['new.js', 'a.html', 'lib/'],
    { 'a.html': 'edited' },
    { 'a.html': 'on disk', 'new.js': 'N', 'lib/x.js': 'X' },
    [],
    [['new.js', 'N'], ['a.html', 'edited'], ['lib/x.js', 'X']],
  ],
  [
    'a folder the map knows is not mixed with a read of it',
    ['lib/'],
    { 'lib/x.js': 'X' },
    { 'lib/x.js': 'old', 'lib/y.js': 'Y' },
    [],
    [['lib/x.js', 'X']],
  ],
  [
    'paths the folder no longer lists go, unless they hold unsaved text (kept at the end)',
    ['a.html'],
    { 'gone.css': 'G', 'draft.js': 'D', 'a.html': 'A', 'pic.png': 'bytes' },
    {},
    ['draft.js', 'a.html'],
    [['a.html', 'A'], ['draft.js', 'D']],
  ],
  [
    'a folder name is matched with its slash: "img/" does not take "imgs/…"',
    ['img/'],
    { 'imgs/a.png': 'S', 'img/a.png': 'I' },
    {},
    [],
    [['img/a.png', 'I']],
  ],
];

test('inFolderOrder: a fresh load\'s order and contents after a file operation', () => {
  for (const [name, order, files, read, unsaved, expected] of orderCases) {
    state.unsavedFiles = new Set(unsaved);
    assert.deepEqual([...inFolderOrder(order, map(files), map(read))], expected, name);
  }
  state.unsavedFiles = new Set();
});

test('inPathByteOrder: the host listing\'s order (bytes, not the locale), contents untouched', () => {
  const files = map({ 'b.js': 1, 'B.js': 2, 'a/z.js': 3, 'a.js': 4, 'é.js': 5, 'z.js': 6 });
  assert.deepEqual([...inPathByteOrder(files)], [
    ['B.js', 2],
    ['a.js', 4],
    ['a/z.js', 3],
    ['b.js', 1],
    ['z.js', 6],
    ['é.js', 5],
  ]);
});

test('unsaved texts survive a load: in place when the file is still there, at the end when not', () => {
  state.unsavedFiles = new Set(['a.html', 'gone.js', 'pic.png', 'saved-meanwhile.css']);
  const kept = unsavedTexts(map({ 'a.html': 'typed', 'gone.js': 'draft', 'pic.png': new Blob(['x']), 'saved-meanwhile.css': 'S' }));
  assert.deepEqual([...kept.keys()], ['a.html', 'gone.js', 'saved-meanwhile.css'], 'texts only');
  // Saved while the folder was read: no longer unsaved, so the folder's text stands.
  state.unsavedFiles.delete('saved-meanwhile.css');
  const loaded = map({ 'a.html': 'on disk', 'b.css': 'B', 'saved-meanwhile.css': 'S2' });
  putBackUnsavedTexts(kept, loaded);
  assert.deepEqual([...loaded], [
    ['a.html', 'typed'],
    ['b.css', 'B'],
    ['saved-meanwhile.css', 'S2'],
    ['gone.js', 'draft'],
  ]);
  state.unsavedFiles = new Set();
});

test('heldContent: an imported file is held as a load holds it: text decoded, other bytes as a Blob of its type', async () => {
  const bytes = (...values) => new Blob([new Uint8Array(values)]);
  const cases = [
    // [path, the file's bytes, a text, or the Blob's type]
    ['notes.txt', new Blob(['\uFEFF안녕']), '안녕'],
    ['bad.txt', bytes(0x61, 0xff, 0x62), 'a\uFFFDb'],
    ['cat.png', bytes(0x89, 0x50), { type: 'image/png' }],
    ['photo.JPG', bytes(0xff, 0xd8), { type: 'image/jpeg' }],
    ['song.mp3', bytes(0xff, 0xfb, 0x00), { type: 'audio/mpeg' }],
  ];
  for (const [path, blob, expected] of cases) {
    const held = await heldContent(path, blob);
    if (typeof expected === 'string') {
      assert.equal(held, expected, path);
    } else {
      assert.ok(held instanceof Blob, `${path} is a Blob`);
      assert.equal(held.type, expected.type, `${path}'s type`);
      assert.deepEqual(new Uint8Array(await held.arrayBuffer()), new Uint8Array(await blob.arrayBuffer()), `${path}'s bytes`);
    }
  }
});
