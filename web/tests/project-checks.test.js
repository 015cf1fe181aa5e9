import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkProjectFile, isCheckedFile } from '../src/base/project-checks.js';

const brief = (findings) => findings.map(({ kind, line, column }) => [kind, line, column]);

test('a page gives the CSS mistakes of its style elements and style attributes at their places', () => {
  const page = '<style>\n  h1 { colr: red; }\n</style>\n<p style="color: reed">x</p>\n<h2>a</h3>';
  assert.deepEqual(brief(checkProjectFile('index.html', page)), [
    ['unknown-property', 2, 8],
    ['unknown-color', 4, 18],
    ['mismatched-end-tag', 5, 6],
  ]);
  const [property, color] = checkProjectFile('index.html', page);
  assert.equal(property.message, "'colr'는 CSS 속성이 아니에요. 혹시 'color'인가요?");
  assert.deepEqual([property.line, property.column, property.endLine, property.endColumn], [2, 8, 2, 12]);
  assert.deepEqual([color.kind, color.line, color.column, color.endColumn], ['unknown-color', 4, 18, 22]);
});

test('a style sheet is checked as CSS, other files not at all', () => {
  assert.deepEqual(brief(checkProjectFile('css/style.css', 'p {\n  width: 100;\n}')), [['missing-unit', 2, 10]]);
  assert.deepEqual(checkProjectFile('game.js', 'let colr: = <h1>'), []);
  assert.deepEqual(['a.html', 'b.htm', 'c.css', 'd.js', 'e.png'].map(isCheckedFile), [true, true, true, false, false]);
});
