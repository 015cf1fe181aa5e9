import { test } from 'node:test';
import assert from 'node:assert/strict';
import { explainError } from '../src/base/error-explanations.js';

// The lines a pupil should read, written out here so a changed word shows up as a failure.
const unknownName = (name) =>
  `💡 '${name}'라는 이름을 찾을 수 없어요. 철자와 대소문자가 맞는지, 먼저 만들었는지(let, const, function) 확인해 보세요.`;
const notAFunction = (name) => `💡 '${name}'는 함수가 아니에요. 이름이 맞는지 확인해 보세요.`;
const missingElement =
  '💡 없는 요소를 사용했어요. getElementById의 id가 HTML과 같은지, script가 그 요소보다 아래에 있는지 확인해 보세요.';
const usedBeforeMade = (name) =>
  `💡 ${name ? `'${name}'를` : '이름을'} 만들기 전에 사용했어요. 만드는 줄이 사용하는 줄보다 위에 있어야 해요.`;
const madeTwice = (name) =>
  `💡 '${name}'라는 이름을 두 번 만들었어요. let과 const는 한 번만 쓰고, 그다음부터는 이름만 써 보세요.`;
const constAssigned = '💡 const로 만든 값은 바꿀 수 없어요. 바꿔야 한다면 let을 써 보세요.';
const syntax = (line) =>
  `💡 문법이 맞지 않아요. ${line ? `${line}번째 줄 근처의 ` : ''}괄호 ( ) { } [ ]와 따옴표 짝을 확인해 보세요.`;
const endlessCalls = '💡 함수가 자기 자신을 끝없이 부르고 있어요. 멈추는 조건을 확인해 보세요.';

// Messages as each engine's window.onerror received them from a served page (Chromium 156
// through playwright; WebKitGTK 2.50 in the desktop window), with the snippet that threw.
// [engine, snippet, message, expected line]; syntax errors are reported on line 3.
const captured = [
  // unknown name
  ['chromium', 'scroe + 1;', 'Uncaught ReferenceError: scroe is not defined', unknownName('scroe')],
  ['webkit', 'scroe + 1;', "ReferenceError: Can't find variable: scroe", unknownName('scroe')],
  ['chromium', 'shwoScore();', 'Uncaught ReferenceError: shwoScore is not defined', unknownName('shwoScore')],
  ['webkit', 'shwoScore();', "ReferenceError: Can't find variable: shwoScore", unknownName('shwoScore')],
  ['chromium', '점수 = 점수 + 1;', 'Uncaught ReferenceError: 점수 is not defined', unknownName('점수')],
  ['webkit', '점수 = 점수 + 1;', "ReferenceError: Can't find variable: 점수", unknownName('점수')],

  // not a function
  ['chromium', 'let a = 1; a();', 'Uncaught TypeError: a is not a function', notAFunction('a')],
  ['webkit', 'let a = 1; a();', "TypeError: a is not a function. (In 'a()', 'a' is 1)", notAFunction('a')],
  ['chromium', 'document.getElementByid("x");', 'Uncaught TypeError: document.getElementByid is not a function',
    notAFunction('document.getElementByid')],
  ['webkit', 'document.getElementByid("x");',
    "TypeError: document.getElementByid is not a function. (In 'document.getElementByid(\"x\")', 'document.getElementByid' is undefined)",
    notAFunction('document.getElementByid')],
  ['chromium', 'const obj = {}; obj.run();', 'Uncaught TypeError: obj.run is not a function', notAFunction('obj.run')],
  ['webkit', 'const obj = {}; obj.run();', "TypeError: obj.run is not a function. (In 'obj.run()', 'obj.run' is undefined)",
    notAFunction('obj.run')],
  ['chromium', '"abc".shout();', 'Uncaught TypeError: "abc".shout is not a function', notAFunction('"abc".shout')],
  ['webkit', '"abc".shout();',
    "TypeError: \"abc\".shout is not a function. (In '\"abc\".shout()', '\"abc\".shout' is undefined)",
    notAFunction('"abc".shout')],

  // null element
  ['chromium', 'document.getElementById("nope").textContent = "x";',
    "Uncaught TypeError: Cannot set properties of null (setting 'textContent')", missingElement],
  ['webkit', 'document.getElementById("nope").textContent = "x";',
    "TypeError: null is not an object (evaluating 'document.getElementById(\"nope\").textContent = \"x\"')", missingElement],
  ['chromium', 'const t = document.getElementById("nope").textContent;',
    "Uncaught TypeError: Cannot read properties of null (reading 'textContent')", missingElement],
  ['webkit', 'const t = document.getElementById("nope").textContent;',
    "TypeError: null is not an object (evaluating 'document.getElementById(\"nope\").textContent')", missingElement],
  ['chromium', 'document.querySelector(".nope").addEventListener("click", f);',
    "Uncaught TypeError: Cannot read properties of null (reading 'addEventListener')", missingElement],
  ['webkit', 'document.querySelector(".nope").addEventListener("click", f);',
    "TypeError: null is not an object (evaluating 'document.querySelector(\".nope\").addEventListener')", missingElement],
  ['chromium', 'document.getElementById("btn").onclick = function () {};',
    "Uncaught TypeError: Cannot set properties of null (setting 'onclick')", missingElement],
  ['webkit', 'document.getElementById("btn").onclick = function () {};',
    "TypeError: null is not an object (evaluating 'document.getElementById(\"btn\").onclick = function () {}')", missingElement],

  // used before made
  ['chromium', '{ total = 1; let total = 0; }', "Uncaught ReferenceError: Cannot access 'total' before initialization",
    usedBeforeMade('total')],
  ['chromium', '{ new Hero(); class Hero {} }', "Uncaught ReferenceError: Cannot access 'Hero' before initialization",
    usedBeforeMade('Hero')],
  // JavaScriptCore names no variable
  ['webkit', '{ total = 1; let total = 0; }', 'ReferenceError: Cannot access uninitialized variable.', usedBeforeMade(null)],
  ['webkit', 'go(); const go = () => 1;', 'ReferenceError: Cannot access uninitialized variable.', usedBeforeMade(null)],

  // made twice
  ['chromium', 'let twice = 1; let twice = 2;', "Uncaught SyntaxError: Identifier 'twice' has already been declared",
    madeTwice('twice')],
  ['webkit', 'let twice = 1; let twice = 2;', "SyntaxError: Cannot declare a let variable twice: 'twice'.", madeTwice('twice')],

  // const assigned
  ['chromium', 'const lives = 3; lives = 2;', 'Uncaught TypeError: Assignment to constant variable.', constAssigned],
  ['webkit', 'const lives = 3; lives = 2;', 'TypeError: Attempted to assign to readonly property.', constAssigned],
  ['chromium', 'const count = 0; count++;', 'Uncaught TypeError: Assignment to constant variable.', constAssigned],
  ['webkit', 'const count = 0; count++;', 'TypeError: Attempted to assign to readonly property.', constAssigned],

  // syntax
  ['chromium', 'console.log("hi";', 'Uncaught SyntaxError: missing ) after argument list', syntax(3)],
  ['webkit', 'console.log("hi";', "SyntaxError: Unexpected token ';'. Expected ')' to end an argument list.", syntax(3)],
  ['chromium', 'alert("hi"', 'Uncaught SyntaxError: missing ) after argument list', syntax(3)],
  ['webkit', 'alert("hi"', 'SyntaxError: Unexpected end of script', syntax(3)],
  ['chromium', 'function f() {\n  return 1;', 'Uncaught SyntaxError: Unexpected end of input', syntax(3)],
  ['chromium', 'let a = 1;\n}', "Uncaught SyntaxError: Unexpected token '}'", syntax(3)],
  ['webkit', 'let a = 1;\n}', 'SyntaxError: Parser error', syntax(3)],
  ['chromium', 'if (a > 1 {\n}', "Uncaught SyntaxError: Unexpected token '{'", syntax(3)],
  ['webkit', 'if (a > 1 {\n}', "SyntaxError: Unexpected token '{'. Expected ')' to end an 'if' condition.", syntax(3)],
  ['chromium', 'let s = "abc;', 'Uncaught SyntaxError: Invalid or unexpected token', syntax(3)],
  ['webkit', 'let s = "abc;', 'SyntaxError: Unexpected EOF', syntax(3)],
  ['chromium', 'let 1st = 3;', 'Uncaught SyntaxError: Invalid or unexpected token', syntax(3)],
  ['webkit', 'let 1st = 3;', 'SyntaxError: No identifiers allowed directly after numeric literal', syntax(3)],
  ['chromium', 'const list = [1 2];', 'Uncaught SyntaxError: Unexpected number', syntax(3)],
  ['webkit', 'const list = [1 2];',
    "SyntaxError: Unexpected number '2'. Expected either a closing ']' or a ',' following an array element.", syntax(3)],
  ['chromium', 'fucntion go() {}', "Uncaught SyntaxError: Unexpected identifier 'go'", syntax(3)],
  ['webkit', 'fucntion go() {}', "SyntaxError: Unexpected identifier 'go'", syntax(3)],
  ['chromium', 'else { }', "Uncaught SyntaxError: Unexpected token 'else'", syntax(3)],
  ['webkit', 'else { }', "SyntaxError: Unexpected keyword 'else'", syntax(3)],
  ['chromium', 'new RegExp("(");', 'Uncaught SyntaxError: Invalid regular expression: /(/: Unterminated group', syntax(3)],
  ['webkit', 'new RegExp("(");', 'SyntaxError: Invalid regular expression: missing )', syntax(3)],

  // endless recursion
  ['chromium', 'function f() { return f(); } f();', 'Uncaught RangeError: Maximum call stack size exceeded', endlessCalls],
  ['webkit', 'function f() { return f(); } f();', 'RangeError: Maximum call stack size exceeded.', endlessCalls],

  // other kinds: no line
  ['chromium', 'let u; u.x;', "Uncaught TypeError: Cannot read properties of undefined (reading 'x')", null],
  ['webkit', 'let u; u.x;', "TypeError: undefined is not an object (evaluating 'u.x')", null],
  ['chromium', 'throw new Error("boom");', 'Uncaught Error: boom', null],
  ['webkit', 'throw new Error("boom");', 'Error: boom', null],
  ['chromium', 'throw new TypeError("wrong kind");', 'Uncaught TypeError: wrong kind', null],
  ['chromium', 'JSON.parse("abc");', 'Uncaught SyntaxError: Unexpected token \'a\', "abc" is not valid JSON', null],
  ['webkit', 'JSON.parse("abc");', 'SyntaxError: JSON Parse error: Unexpected identifier "abc"', null],
  ['chromium', 'JSON.parse("{");', "Uncaught SyntaxError: Expected property name or '}' in JSON at position 1 (line 1 column 2)", null],
  ['webkit', 'JSON.parse("{");', "SyntaxError: JSON Parse error: Expected '}'", null],
  ['chromium', 'document.querySelector("#1");',
    "Uncaught SyntaxError: Failed to execute 'querySelector' on 'Document': '#1' is not a valid selector.", null],
  ['webkit', 'document.querySelector("#1");', "SyntaxError: '#1' is not a valid selector.", null],
  ['chromium', 'new Array(-1);', 'Uncaught RangeError: Invalid array length', null],
  ['webkit', 'new Array(-1);', 'RangeError: Array length must be a positive integer of safe magnitude.', null],
  ['chromium', 'let n = 5; for (const x of n) {}', 'Uncaught TypeError: n is not iterable', null],
  ['webkit', 'let n = 5; for (const x of n) {}', "TypeError: undefined is not a function (near '...x of n...')", null],
  ['chromium', '[1, 2].forEach(5);', 'Uncaught TypeError: number 5 is not a function', null],
  ['webkit', '[1, 2].forEach(5);', 'TypeError: Array.prototype.forEach callback must be a function', null],
  // the loop guard's stop explains itself
  ['chromium', 'while (true) {}', 'Uncaught Error: 반복문이 1초 넘게 끝나지 않아 멈췄습니다. 끝나는 조건을 확인해 보세요.', null],
  ['webkit', 'while (true) {}', 'Error: 반복문이 1초 넘게 끝나지 않아 멈췄습니다. 끝나는 조건을 확인해 보세요.', null],
];

test('explainError: captured engine messages get the line of their kind, naming the name, or none', () => {
  for (const [engine, snippet, message, expected] of captured) {
    assert.equal(explainError(message, 3), expected, `${engine}: ${JSON.stringify(snippet)} -> ${message}`);
  }
});

test('explainError: a syntax error without a line number leaves the line out', () => {
  for (const line of [0, undefined, null]) {
    assert.equal(explainError('Uncaught SyntaxError: Unexpected end of input', line), syntax(null), `line ${line}`);
  }
  assert.equal(explainError('SyntaxError: Unexpected EOF', 12), syntax(12));
});

test('explainError: messages that are not text are read as text', () => {
  assert.equal(explainError(undefined, 1), null);
  assert.equal(explainError(null, 1), null);
  assert.equal(explainError({ toString: () => 'ReferenceError: x is not defined' }, 1), unknownName('x'));
});

// "Did you mean": what the project offers, and the name the pupil meant.
const hints = {
  names: ['score', 'showScore', 'Player'],
  ids: ['start', 'score-board'],
  methods: ['getElementById', 'addEventListener', 'querySelector', 'appendChild'],
};
const meant = (name, caseOnly = false) => ` 혹시 '${name}'인가요?${caseOnly ? ' 대소문자만 달라요.' : ''}`;
const noSuchId = (id) => `💡 HTML에 id가 '${id}'인 요소가 없어요.`;

// [engine, message, the failed line, expected]
const suggestions = [
  ['chromium', 'Uncaught ReferenceError: scroe is not defined', '', unknownName('scroe') + meant('score')],
  ['webkit', "ReferenceError: Can't find variable: scroe", '', unknownName('scroe') + meant('score')],
  ['chromium', 'Uncaught ReferenceError: documnet is not defined', '', unknownName('documnet') + meant('document')],
  ['webkit', "ReferenceError: Can't find variable: consol", '', unknownName('consol') + meant('console')],
  ['chromium', 'Uncaught ReferenceError: player is not defined', '', unknownName('player') + meant('Player', true)],
  ['chromium', 'Uncaught ReferenceError: banana is not defined', '', unknownName('banana')],
  ['chromium', 'Uncaught TypeError: shwoScore is not a function', '', notAFunction('shwoScore') + meant('showScore')],
  ['chromium', 'Uncaught TypeError: document.getElementByID is not a function', '',
    notAFunction('document.getElementByID') + meant('getElementById', true)],
  ['webkit',
    "TypeError: document.getElementByID is not a function. (In 'document.getElementByID(\"x\")', 'document.getElementByID' is undefined)", '',
    notAFunction('document.getElementByID') + meant('getElementById', true)],
  ['chromium', 'Uncaught TypeError: button.addEventListner is not a function', '',
    notAFunction('button.addEventListner') + meant('addEventListener')],
  ['webkit', "TypeError: button.addEventListner is not a function. (In 'button.addEventListner(\"click\", go)', 'button.addEventListner' is undefined)", '',
    notAFunction('button.addEventListner') + meant('addEventListener')],
  ['chromium', "Uncaught TypeError: Cannot set properties of null (setting 'onclick')",
    'document.getElementById("strat").onclick = go;', noSuchId('strat') + meant('start')],
  ['webkit', "TypeError: null is not an object (evaluating 'document.querySelector(\"#strat\").onclick = go')",
    'document.querySelector("#strat").onclick = go;', noSuchId('strat') + meant('start')],
  ['chromium', "Uncaught TypeError: Cannot read properties of null (reading 'textContent')",
    "const t = document.getElementById('banana').textContent;", `${noSuchId('banana')} 있는 id: 'start', 'score-board'`],
  // The id is there: the script ran before the element was made.
  ['chromium', "Uncaught TypeError: Cannot read properties of null (reading 'textContent')",
    'document.getElementById("start").textContent;', missingElement],
  // No id looked up on that line: the general line.
  ['webkit', "TypeError: null is not an object (evaluating 'box.textContent')", 'box.textContent = 1;', missingElement],
];

test('explainError: the closest name, method or id the project offers is suggested, in both engines\' wording', () => {
  for (const [engine, message, sourceLine, expected] of suggestions) {
    assert.equal(explainError(message, 3, { ...hints, sourceLine }), expected, `${engine}: ${message}`);
  }
});

test('explainError: without ids in the project the missing id is named alone', () => {
  assert.equal(
    explainError("Uncaught TypeError: Cannot read properties of null (reading 'x')", 1, { sourceLine: 'document.getElementById("a1").x' }),
    noSuchId('a1'),
  );
});
