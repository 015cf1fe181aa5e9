// Scripts' syntax mistakes in Korean, at their place: each kind a pupil makes, in a .js file
// and in a page's inline scripts; correct scripts (modules, Korean names, templates) give
// nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkScripts } from '../src/base/js-checks.js';
import { messages } from '../src/base/messages.js';

const say = messages.jsChecks;
const brief = (findings) => findings.map(({ kind, line, column, message }) => [kind, line, column, message]);

// [what, path, text, [[kind, line, column, message]…]]
const cases = [
  ['a bracket never closed: named at the bracket', 'game.js', 'function f() {\n  return 1;\n', [['unclosed-bracket', 1, 14, say.unclosedBracket('{', '}')]]],
  ['a call never closed', 'game.js', 'console.log("a"\n', [['unclosed-bracket', 1, 12, say.unclosedBracket('(', ')')]]],
  ['a ")" missing before "{"', 'game.js', 'if (score > 1 {\n}', [['missing-bracket', 1, 15, say.missingBefore(')', '{')]]],
  ['a "]" missing before ";"', 'game.js', 'let list = [1, 2;', [['missing-bracket', 1, 17, say.missingBefore(']', ';')]]],
  ['one ")" too many', 'game.js', 'console.log("x"));', [['extra-bracket', 1, 17, say.extraBracket(')')]]],
  ['a string never ended', 'game.js', 'let name = "민지;\nalert(name);', [['unterminated-string', 1, 12, say.unterminatedString]]],
  ['a template never ended', 'game.js', 'let t = `점수', [['unterminated-string', 1, 9, say.unterminatedTemplate]]],
  ['a comment never ended', 'game.js', 'let a = 1;\n/* 메모', [['unterminated-comment', 2, 1, say.unterminatedComment]]],
  ['a character that has no place in code', 'game.js', 'let x = 5 × 2;', [['unexpected-character', 1, 11, say.unexpectedCharacter('×')]]],
  ['a name made twice', 'game.js', 'let score = 0;\nlet score = 1;', [['declared-twice', 2, 5, say.declaredTwice('score')]]],
  ['another mistake: the general line', 'game.js', 'let x = ;', [['syntax', 1, 9, say.syntax]]],
  ['inline scripts of a page, at the page\'s lines', 'index.html', '<p>x</p>\n<script>\nlet a = (1;\n</script>\n<script type="module">import a from "./a.js"; a();</script>', [
    ['missing-bracket', 3, 11, say.missingBefore(')', ';')],
  ]],
  ['correct scripts: a module, Korean names, templates, a hashbang', 'game.mjs', '#!/usr/bin/env node\nimport x from "./x.js";\nconst 점수 = `${x} 점`;\nexport default 점수;\n', []],
  ['a .js file that is a module', 'game.js', 'import { a } from "./a.js";\nawait a();\n', []],
  ['a page\'s templates and JSON are not code', 'index.html', '<script type="text/template">{{ 이름 }</script><script type="application/json">{"a":</script>', []],
];

test('each syntax mistake is found at its place, in Korean', () => {
  for (const [what, path, text, expected] of cases) assert.deepEqual(brief(checkScripts(path, text)), expected, what);
});
