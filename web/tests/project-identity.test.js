// Which remembered project a picked browser folder is: found by asking the stored handles
// whether they are the same folder, never by the name alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { folderProjectKey, folderRecordFor } from '../src/base/project-identity.js';

// A directory handle of the folder at `path`, asked as the browser's are; `gone` handles
// reject, as one whose folder cannot be reached may.
function folder(path, { gone = false } = {}) {
  const asked = [];
  return {
    name: path.split('/').at(-1),
    path,
    asked,
    async isSameEntry(other) {
      asked.push(other.path);
      if (gone) throw new DOMException('gone', 'NotFoundError');
      return other.path === path;
    },
  };
}

const record = (id, path, extra = {}) => ({ id, name: path.split('/').at(-1), handle: folder(path), updatedAt: 1, ...extra });
const newId = () => 'fresh-id';

// [what, stored records, folder picked, the id it gets, whether that is a stored record]
const cases = [
  ['a first folder keeps its name as its id', [], 'a/내 게임', '내 게임', false],
  ['the stored folder is found again', [record('내 게임', 'a/내 게임')], 'a/내 게임', '내 게임', true],
  ['another folder of a taken name gets an id of its own', [record('내 게임', 'a/내 게임')], 'b/내 게임', '내 게임/fresh-id', false],
  [
    'the second folder of a name is found by its own id',
    [record('내 게임', 'a/내 게임'), record('내 게임/x1', 'b/내 게임')],
    'b/내 게임',
    '내 게임/x1',
    true,
  ],
  [
    'a forgotten card still holds its folder and its name',
    [record('내 게임', 'a/내 게임', { forgotten: true })],
    'b/내 게임',
    '내 게임/fresh-id',
    false,
  ],
  ['a name-keyed record without a handle is taken over', [{ id: '옛 게임', name: '옛 게임', handle: null, updatedAt: 1 }], 'c/옛 게임', '옛 게임', false],
  ['a stored handle that cannot be asked is no match', [{ ...record('내 게임', 'a/내 게임'), handle: folder('a/내 게임', { gone: true }) }], 'a/내 게임', '내 게임/fresh-id', false],
  ['records of other names are no match', [record('다른 게임', 'a/다른 게임')], 'a/내 게임', '내 게임', false],
];

for (const [what, records, picked, id, isStored] of cases) {
  test(`folder record: ${what}`, async () => {
    const handle = folder(picked);
    const found = await folderRecordFor(records, handle, newId);
    assert.equal(found.id, id);
    assert.equal(found.name, handle.name);
    if (isStored) assert.ok(records.includes(found), 'the stored record itself');
    else assert.deepEqual(found, { id, name: handle.name, handle }, 'a new record with the picked handle');
  });
}

test('folder record: only handles of records with the folder\'s name are asked', async () => {
  const other = record('다른 게임', 'a/다른 게임');
  const same = record('내 게임', 'b/내 게임');
  await folderRecordFor([other, same], folder('a/내 게임'), newId);
  assert.deepEqual(other.handle.asked, []);
  assert.deepEqual(same.handle.asked, ['a/내 게임']);
});

test('an id made for a taken name can never be a folder name', async () => {
  const found = await folderRecordFor([record('게임', 'a/게임')], folder('b/게임'));
  assert.match(found.id, /^게임\/[0-9a-f-]{36}$/);
  assert.equal(folderProjectKey(found.id), `folder:${found.id}`);
});
