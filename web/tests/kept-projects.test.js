// Projects kept in the app's storage: the free name among the kept ones, the card record read
// back (or refused), the cards' order, and when and how the home view tells that the space
// runs low.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { messages } from '../src/base/messages.js';
import {
  freeProjectName,
  isStorageLow,
  keptProjectKey,
  parseProjectRecord,
  sizeLabel,
  sortKeptProjects,
  storageSpaceNote,
} from '../src/base/kept-projects.js';

test('a kept project takes the first name no kept project has, numbered as the desktop numbers folders', () => {
  const cases = [
    ['퀴즈', [], '퀴즈'],
    ['퀴즈', ['사진 앨범'], '퀴즈'],
    ['퀴즈', ['퀴즈'], '퀴즈 (2)'],
    ['퀴즈', ['퀴즈', '퀴즈 (2)', '퀴즈 (4)'], '퀴즈 (3)'],
    // What a pupil reads as the same name is taken.
    ['Game', ['game'], 'Game (2)'],
    ['한글', ['\u1112\u1161\u11ab\u1100\u1173\u11af'], '한글 (2)'],
    // A name that only looks numbered is a name of its own.
    ['퀴즈 (2)', ['퀴즈'], '퀴즈 (2)'],
  ];
  for (const [name, taken, expected] of cases) {
    assert.equal(freeProjectName(name, taken), expected, `${name} among ${JSON.stringify(taken)}`);
  }
});

test("a kept project's data is keyed by its id, apart from folders' keys", () => {
  assert.equal(keptProjectKey('1f2e'), 'app:1f2e');
  assert.notEqual(keptProjectKey('퀴즈'), 'folder:퀴즈');
});

test('a card record is read back from its file, or refused when the file is not one', () => {
  assert.deepEqual(parseProjectRecord('{"name":"퀴즈","createdAt":5,"updatedAt":9}'), {
    name: '퀴즈',
    createdAt: 5,
    updatedAt: 9,
  });
  // Missing times count as the oldest, so such a card goes last.
  assert.deepEqual(parseProjectRecord('{"name":"퀴즈"}'), { name: '퀴즈', createdAt: 0, updatedAt: 0 });
  for (const text of ['', '{"name":"퀴', 'null', '[]', '{"name":""}', '{"name":3}']) {
    assert.equal(parseProjectRecord(text), null, JSON.stringify(text));
  }
});

test('cards come newest work first, equal times by name', () => {
  const sorted = sortKeptProjects([
    { name: '나', updatedAt: 1 },
    { name: '다', updatedAt: 3 },
    { name: '가', updatedAt: 1 },
  ]);
  assert.deepEqual(
    sorted.map(({ name }) => name),
    ['다', '가', '나'],
  );
});

const MB = 1024 * 1024;
const GB = 1024 * MB;

test('the space runs low once a fifth of the quota or less than 50 MB is left', () => {
  const cases = [
    [{ usage: 0, quota: 10 * GB }, false],
    [{ usage: 7.9 * GB, quota: 10 * GB }, false],
    [{ usage: 8.1 * GB, quota: 10 * GB }, true],
    // A small quota: a fifth of it is less than 50 MB.
    [{ usage: 100 * MB, quota: 200 * MB }, false],
    [{ usage: 151 * MB, quota: 200 * MB }, true],
    [{ usage: 200 * MB, quota: 200 * MB }, true],
    // A browser that does not say.
    [{}, false],
    [{ usage: 5 }, false],
    [{ usage: 5, quota: 0 }, false],
  ];
  for (const [estimate, low] of cases) assert.equal(isStorageLow(estimate), low, JSON.stringify(estimate));
});

test('sizes read as a pupil reads them', () => {
  const cases = [
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [12 * MB + 300 * 1024, '12 MB'],
    [1.25 * GB, '1.3 GB'],
  ];
  for (const [bytes, label] of cases) assert.equal(sizeLabel(bytes), label, String(bytes));
});

test('the home view tells the space used only while it runs low', () => {
  assert.equal(storageSpaceNote({ usage: MB, quota: GB }), '');
  assert.equal(storageSpaceNote({ usage: 950 * MB, quota: GB }), messages.keptSpaceLow('950 MB', '1 GB'));
});
