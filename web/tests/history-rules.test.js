import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changedLines, lineChanges, utf8Size, versionsToDrop } from '../src/base/history-rules.js';

const numbered = (count, word = 'line') => Array.from({ length: count }, (_, index) => `${word} ${index}`).join('\n');

// [what, before, after, added, removed]
const changeCases = [
  ['nothing changed', 'a\nb', 'a\nb', 0, 0],
  ['a first version counts every line as added', '', 'a\nb\nc', 3, 0],
  ['emptying a file', 'a\nb', '', 0, 2],
  ['one line edited', 'a\nb\nc', 'a\nB\nc', 1, 1],
  ['a line appended to a file without a final newline', 'a\nb', 'a\nb\nc', 1, 0],
  ['a final newline added alone', 'a\nb', 'a\nb\n', 1, 0],
  ['Windows line ends read as lines', 'a\r\nb', 'a\nb', 0, 0],
  ['a repeated line removed once', '}\n}\n}', '}\n}', 0, 1],
  ['a block inserted in the middle', 'a\nz', 'a\nx\ny\nz', 2, 0],
  ['a line moved', 'a\nb\nc', 'b\nc\na', 1, 1],
];

for (const [what, before, after, added, removed] of changeCases) {
  test(`line changes: ${what}`, () => {
    assert.deepEqual(lineChanges(before, after), { added, removed });
  });
}

test('line changes of a rewrite too large to diff line by line count the lines either side lacks', () => {
  const before = numbered(3000);
  const after = numbered(3000, 'other');
  assert.deepEqual(lineChanges(before, after), { added: 3000, removed: 3000 });
  // Lines kept in place still count as unchanged.
  const half = `${numbered(2500)}\n${numbered(2500, 'new')}`;
  assert.deepEqual(lineChanges(numbered(2500), half), { added: 2500, removed: 0 });
});

const added = (text) => ({ kind: 'added', text });
const removed = (text) => ({ kind: 'removed', text });

// [what, before, after, limit, shown, more]
const shownCases = [
  ['nothing changed', 'a\nb', 'a\nb', 4, [], 0],
  ['an edited line shows as removed, then added', 'a\nb\nc', 'a\nB\nc', 4, [removed('b'), added('B')], 0],
  ['past the limit the rest is counted', 'a', 'a\n1\n2\n3\n4\n5\n6', 4, ['1', '2', '3', '4'].map(added), 2],
  ['the limit spans several changes', 'a\nb\nc\nd', 'x\nb\ny\nd', 3, [removed('a'), added('x'), removed('c')], 1],
  ['a long line is cut to 80 characters', '', 'x'.repeat(100), 4, [added(`${'x'.repeat(79)}…`)], 0],
  ['no lines shown with a limit of none', '', 'a\nb', 0, [], 2],
];

for (const [what, before, after, limit, shown, more] of shownCases) {
  test(`changed lines shown: ${what}`, () => {
    const changes = changedLines(before, after, limit);
    assert.deepEqual({ shown: changes.shown, more: changes.more }, { shown, more });
  });
}

test('changed lines of a rewrite too large to diff give the counts alone', () => {
  assert.deepEqual(changedLines(numbered(3000), numbered(3000, 'other')), { added: 3000, removed: 3000, shown: [], more: 6000 });
});

test('the UTF-8 size matches what an encoder writes', () => {
  for (const text of ['', 'abc', '안녕하세요', 'é ü', '🎮 게임 🐱', '\ud800 lone', 'end \ud800', '\udc00x']) {
    assert.equal(utf8Size(text), new TextEncoder().encode(text).length, JSON.stringify(text));
  }
});

const version = (id, path, size = 10) => ({ id, path, size });

test('a file beyond its count loses its oldest versions, other files keep theirs', () => {
  const limits = { versionsPerFile: 3, bytesPerProject: Infinity };
  const versions = [
    version('a1', 'a.js'),
    version('b1', 'b.js'),
    version('a2', 'a.js'),
    version('a3', 'a.js'),
    version('b2', 'b.js'),
    version('a4', 'a.js'),
    version('a5', 'a.js'),
  ];
  assert.deepEqual(versionsToDrop(versions, new Set(), limits), ['a1', 'a2']);
});

test('a project beyond its size loses its oldest versions across files until it fits', () => {
  const limits = { versionsPerFile: 100, bytesPerProject: 100 };
  const versions = [version('a1', 'a.js', 40), version('b1', 'b.js', 30), version('a2', 'a.js', 30), version('b2', 'b.js', 30)];
  assert.deepEqual(versionsToDrop(versions, new Set(), limits), ['a1']);
  assert.deepEqual(versionsToDrop(versions, new Set(), { ...limits, bytesPerProject: 50 }), ['a1', 'b1', 'a2']);
  assert.deepEqual(versionsToDrop(versions, new Set(), { ...limits, bytesPerProject: 130 }), []);
});

test('the versions just recorded stay, even when they alone are over the limits', () => {
  const versions = [version('old', 'a.js', 10), version('huge', 'b.js', 500)];
  assert.deepEqual(versionsToDrop(versions, new Set(['huge']), { versionsPerFile: 100, bytesPerProject: 100 }), ['old']);
  const many = [version('a1', 'a.js'), version('a2', 'a.js'), version('a3', 'a.js')];
  assert.deepEqual(versionsToDrop(many, new Set(['a1']), { versionsPerFile: 2, bytesPerProject: Infinity }), ['a2']);
});

test('versions dropped for the count are not counted again for the size', () => {
  const limits = { versionsPerFile: 1, bytesPerProject: 30 };
  const versions = [version('a1', 'a.js', 30), version('b1', 'b.js', 10), version('a2', 'a.js', 20)];
  assert.deepEqual(versionsToDrop(versions, new Set(), limits), ['a1']);
});
