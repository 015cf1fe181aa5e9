// Loop guards: where the checks go (each loop kind, braceless bodies, the lines they keep),
// that guarded code still computes what the pupil's code computes, what HTML parts are
// guarded, and the runtime's stop rule on real timers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { parse } from 'acorn';
import { simple } from 'acorn-walk';
import { guardHtmlLoops, guardLoops } from '../src/base/loop-guard.js';
import { messages } from '../src/base/messages.js';

const loopTypes = ['WhileStatement', 'DoWhileStatement', 'ForStatement', 'ForInStatement', 'ForOfStatement'];

function loopLines(source, sourceType = 'script') {
  const lines = [];
  const visitor = (node) => lines.push(node.loc.start.line);
  simple(
    parse(source, { ecmaVersion: 'latest', sourceType, locations: true, allowReturnOutsideFunction: true }),
    Object.fromEntries(loopTypes.map((type) => [type, visitor])),
  );
  return lines.sort((a, b) => a - b);
}

const lineCount = (text) => text.split(/\r\n|[\n\r\u2028\u2029]/).length;

// A context whose runtime stops every loop at its first check, so the error's line shows
// where the check of the first loop that runs was inserted.
function runStoppingAtOnce(code, file = 'game.js') {
  const longAgo = { b: 0, t: 0, s: 0, o: Date.now(), z: -1e6, m: 'stopped' };
  const context = vm.createContext({ __tolamiLoop: longAgo });
  try {
    vm.runInContext(code, context, { filename: file });
  } catch (error) {
    return error;
  }
  return null;
}

const errorLine = (error, file = 'game.js') => Number(new RegExp(`${file}:(\\d+)`).exec(error.stack)?.[1]);

// [name, source, the line the first loop that runs is on]
const loopCases = [
  ['while with a block', 'let i = 0;\nwhile (true) {\n  i++;\n}\n', 2],
  ['while with one statement, no braces', 'let i = 0;\nwhile (true) i++;\n', 2],
  ['while whose statement is on the next line', 'let i = 0;\nwhile (true)\n  i++;\n', 2],
  ['while with an empty body', 'x = 1;\n\nwhile (true);\n', 3],
  ['while with its block on the next line', 'while (1)\n{\n  x();\n}\n', 1],
  ['while with a comment before its block', 'while ((1)) /* spin */ // here\n{ x(); }\n', 1],
  ['do while', 'let i = 0;\ndo {\n  i++;\n} while (true);\n', 2],
  ['do while without braces and without a semicolon', 'let i = 0\ndo i++\nwhile (true)\n', 2],
  ['for(;;) without braces', '\nfor(;;) i++\n', 2],
  ['for with all three parts', 'let s = 0;\nfor (let i = 0; i >= 0; i++) { s += i; }\n', 2],
  ['for with only an init', 'for (var i = 0;;) {}\n', 1],
  ['for in', 'const o = { a: 1 };\n\nfor (const k in o) o[k + "x"] = 1;\n', 3],
  ['for of', 'const a = [1];\nfor (const v of a) a.push(v);\n', 2],
  ['for of over a parenthesised expression', 'const a = [1];\nfor (const v of (a)) { a.push(v); }\n', 2],
  ['a loop in a function', 'function spin() {\n  let n = 0;\n  while (n >= 0) n++;\n}\nspin();\n', 3],
  ['a labelled loop', 'outer:\nfor (;;) continue outer;\n', 2],
  ['nested braceless loops', 'for (;;)\n  for (;;)\n    x();\n', 1],
  ['a loop as the body of an if', 'if (true) while (true) {}\nelse x();\n', 1],
  ['a loop with a line comment after its head', 'while (true) // forever\n  x();\n', 1],
  ['"use strict" first', '"use strict";\nwhile (true) {}\n', 2],
  ['a #! line first', '#!/usr/bin/env node\nwhile (true) {}\n', 2],
  ['loops written without spaces, one after and one inside another', 'let x = 0;\nfor(;;)for(;;)x++;while(1)x++;\n', 2],
  ['CRLF line ends', 'let i = 0;\r\nwhile (true)\r\n  i++;\r\n', 2],
];

test('every loop kind stops on its own line, and no line is added or moved', () => {
  for (const [name, source, line] of loopCases) {
    const guarded = guardLoops(source);
    assert.notEqual(guarded, source, `${name}: guarded`);
    assert.equal(lineCount(guarded), lineCount(source), `${name}: line count`);
    assert.deepEqual(loopLines(guarded), loopLines(source), `${name}: the loops' lines`);
    const error = runStoppingAtOnce(guarded);
    assert.ok(error, `${name}: the guard stopped the loop`);
    assert.equal(error.message, 'stopped', `${name}: the runtime's message`);
    assert.equal(errorLine(error), line, `${name}: thrown on the loop's line`);
  }
});

test('every loop of a script gets one check, and nested loops each their own', () => {
  const source = [
    'for (const a of [1, 2]) {',
    '  for (let b = 0; b < 2; b++) while (false) {}',
    '  do { for (const k in {}) {} } while (false);',
    '}',
  ].join('\n');
  const guarded = guardLoops(source);
  assert.equal(guarded.split('throw Error(').length - 1, 5);
  assert.deepEqual(loopLines(guarded), [1, 2, 2, 3, 3]);
});

// Programs whose result depends on break, continue, labels, ASI and loop scoping: the guarded
// text must compute the same result with a runtime that never stops.
const samePrograms = [
  `let out = [];
outer: for (let i = 0; i < 4; i++)
  for (let j = 0; j < 4; j++) {
    if (j === 2) continue outer;
    if (i === 3) break outer;
    out.push(i * 10 + j);
  }
out.join()`,
  `let out = [], i = 0;
do
  if (++i % 2) continue; else out.push(i)
while (i < 9)
out.join()`,
  `let fns = [];
for (let i = 0; i < 3; i++) fns.push(() => i);
fns.map((f) => f()).join()`,
  `let keys = [];
const o = { a: 1, b: 2 };
for (const k in o) if (k === 'b') break; else keys.push(k);
keys.join()`,
  `let n = 0;
a: b: while (true) { n++; if (n > 5) break a; continue b; }
n`,
  `let s = '';
for (const ch of 'abc') s += ch
s`,
  `let i = 0;
while (i < 3) i++
;[i]`,
  `let n=0;for(let i=0;i<3;i++)for(let j=0;j<3;j++)n++;while(n<20)n++;do n++;while(n<25)
n`,
  `"use strict";
let strict = (function () { return this; })() === undefined;
for (;;) break;
strict`,
];

test('guarded code computes what the pupil\'s code computes', () => {
  for (const source of samePrograms) {
    const run = (code) => vm.runInContext(code, vm.createContext({ setInterval }));
    const guarded = guardLoops(source);
    assert.notEqual(guarded, source);
    assert.equal(JSON.stringify(run(guarded)), JSON.stringify(run(source)), source);
  }
});

test('code that does not parse, or has no loop, comes back unchanged', () => {
  const unchanged = [
    'while (true) {',
    'for (;;) { let x = ; }',
    'while (true) { with (o) {} }\nexport {};',
    'let noLoops = 1;\nfunction f() { return 2; }\n',
    '',
  ];
  for (const source of unchanged) assert.equal(guardLoops(source), source, JSON.stringify(source));
  // A module's loops: as a module it parses, and a .js file may be one.
  const module = 'import { x } from "./x.js";\nwhile (true) { await x; }\nexport {};\n';
  assert.equal(guardLoops(module, 'script'), module);
  assert.notEqual(guardLoops(module, 'module'), module);
  assert.notEqual(guardLoops(module), module);
  assert.deepEqual(loopLines(guardLoops(module), 'module'), [2]);
});

test('the inserted text is one line and safe inside an inline script', () => {
  const guarded = guardLoops('while (true) {}');
  const inserted = guarded.replace('while (true) {}', '');
  assert.doesNotMatch(guarded, /[\n\r\u2028\u2029]/);
  assert.doesNotMatch(inserted, /<\/script|<!--|<script/i);
  assert.ok(guarded.includes(JSON.stringify(messages.loopStopped)), 'the stop message travels with the script');
});

// ---- HTML ----

const decodeAttribute = (value) =>
  value.replace(/&(#39|quot|amp|lt|gt);/g, (all, name) => ({ '#39': "'", quot: '"', amp: '&', lt: '<', gt: '>' })[name]);

// The value of the first attribute `name` in `html`, decoded.
function attributeCode(html, name) {
  const match = new RegExp(`${name}=(?:"([^"]*)"|'([^']*)'|([^\\s>]+))`).exec(html);
  return decodeAttribute(match[1] ?? match[2] ?? match[3]);
}

const scriptTexts = (html) => [...html.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/gi)].map((match) => match[1]);

test('inline scripts, classic and module, are guarded; src scripts, templates and JSON are not', () => {
  const page = [
    '<!doctype html>',
    '<html><head>',
    '<script>let i = 0;',
    'while (true) { i++; }</script>',
    '<script type="module">for (;;) {}</script>',
    '<SCRIPT TYPE="text/javascript">do {} while (true)</SCRIPT>',
    '<script src="game.js">while (true) {}</script>',
    '<script type="text/template">while (true) {}</script>',
    '<script type="application/json">{"while": true}</script>',
    '<!-- <script>while (true) {}</script> -->',
    '<textarea><script>while (true) {}</script></textarea>',
    '<script type="text/plain">for (;;) {}</script>',
    '</head></html>',
  ].join('\n');
  const guarded = guardHtmlLoops(page);
  assert.equal(lineCount(guarded), lineCount(page));
  const before = scriptTexts(page);
  const after = scriptTexts(guarded);
  assert.equal(after.length, before.length, 'no script element gained or lost');
  const changed = after.map((text, index) => text !== before[index]);
  assert.deepEqual(changed, [true, true, true, false, false, false, false, false, false]);
  assert.equal(runStoppingAtOnce(after[0], 'index.html')?.message, 'stopped');
  assert.equal(errorLine(runStoppingAtOnce(after[0], 'index.html'), 'index.html'), 2, 'the inline loop\'s line');
  assert.deepEqual(loopLines(after[1], 'module'), [1]);
});

test('event-handler attributes are guarded in their own quoting, entities and all', () => {
  const cases = [
    ['double quotes', '<button onclick="do { n++ } while (true)">x</button>'],
    ['single quotes', "<button onclick='for (;;) say(\"hi\")'>x</button>"],
    ['no quotes', '<button onclick=while(1)go()>x</button>'],
    ['entities in the code', '<body onload="let n = 0; while (n &gt;= 0 &amp;&amp; true) n++">'],
    ['a capitalised name after other attributes', '<div id="a" class=\'b\' ONMouseOver="for (const k in o) {}">'],
  ];
  for (const [name, html] of cases) {
    const guarded = guardHtmlLoops(html);
    assert.notEqual(guarded, html, name);
    const handler = /on\w+=/i.exec(html)[0].slice(0, -1);
    const code = attributeCode(guarded, handler);
    assert.deepEqual(loopLines(code), loopLines(attributeCode(html, handler)), `${name}: the handler is guarded code`);
    assert.ok(code.includes('throw Error('), `${name}: has the check`);
    // The tag still ends where it ended: nothing after it changed.
    assert.ok(guarded.endsWith(html.slice(html.indexOf('>', html.indexOf(handler)) + 1)), `${name}: rest of the tag`);
  }
  const untouched = [
    '<button onclick="go()">x</button>',
    '<button onclick="while (">x</button>',
    '<button onclick="while (a &copy; b) {}">x</button>',
    '<button data-onclick="while (true) {}" title="for (;;) {}">x</button>',
  ];
  for (const html of untouched) assert.equal(guardHtmlLoops(html), html);
});

// ---- the runtime on real timers ----

// Runs `code` (guarded) in a context with the real timers; -> what it resolves or throws.
// `globals` adds to or replaces the context's globals (a clock of the test's own).
function runGuarded(code, globals = {}) {
  const context = vm.createContext({ setTimeout, setInterval, performance, ...globals });
  return vm.runInContext(guardLoops(code), context, { filename: 'game.js' });
}

test('a loop that never yields is stopped after a second, on its line, with the message', () => {
  // The guard's own clock: the wall clock in whole milliseconds.
  const started = Date.now();
  assert.throws(() => runGuarded('let i = 0;\nwhile (true) { i++; }\n'), (error) => {
    assert.equal(error.message, messages.loopStopped);
    assert.equal(errorLine(error), 2);
    return true;
  });
  assert.ok(Date.now() - started >= 1000, 'not before a second');
});

test('a loop still running when the wall clock is set back an hour is stopped all the same', () => {
  let readings = 0;
  const setBack = { now: () => Date.now() - (++readings > 20 ? 3600000 : 0) };
  const started = performance.now();
  // About ten seconds of work unguarded; the guard ends it a second after the clock moved.
  const code = 'let n = 0;\nconst end = performance.now() + 10000;\nwhile (performance.now() < end) { n++; }\n';
  assert.throws(() => runGuarded(code, { Date: setBack }), (error) => error.message === messages.loopStopped);
  assert.ok(performance.now() - started < 5000, 'stopped well before the loop ran out');
});

test('a loop that catches the stop around an inner loop is stopped as well', () => {
  const code = 'let caught = 0;\nfor (;;) {\n  try { while (true) {} } catch (e) { caught++; }\n}\n';
  assert.throws(() => runGuarded(code), (error) => errorLine(error) === 2 && error.message === messages.loopStopped);
});

test('loops that wait for timers are never stopped', async () => {
  const awaiting = `(async () => {
    const started = performance.now();
    let rounds = 0;
    while (performance.now() - started < 1500) {
      await new Promise((resolve) => setTimeout(resolve, 10));
      rounds++;
    }
    return rounds;
  })()`;
  assert.ok((await runGuarded(awaiting)) > 10);

  // A little busy work on every timer tick, for longer than a second in all.
  const ticking = `new Promise((resolve, reject) => {
    const started = performance.now();
    let sum = 0;
    const step = () => {
      try {
        const until = performance.now() + 8;
        while (performance.now() < until) sum++;
      } catch (error) { reject(error); return; }
      if (performance.now() - started < 1500) setTimeout(step, 1); else resolve(sum);
    };
    step();
  })`;
  assert.ok((await runGuarded(ticking)) > 0);
});

// A loop whose turns call nothing (a light loop) reads the clock far less often than one that
// calls: a call can open a dialog, which needs the clock read at once, and a light loop's
// arrays run at full speed only when the reading stays out of its optimised code.
test('loops that call nothing read the clock less often; a call anywhere in a turn makes a loop read it as before', () => {
  const setUp = [
    'let s = 0, o = { x: 1 };',
    'const a = [1, 2, 3];',
    'const many = Array.from({ length: 3000 }, (_, i) => i);',
    'const objects = many.map((v) => ({ v }));',
    'const keyed = Object.fromEntries(many.map((v) => ["k" + v, v]));',
    'function f() { return 0; }',
    'class K {}',
  ].join('\n');
  // [loop of 3000 turns, light]
  const cases = [
    ['for (let i = 0; i < 3000; i++) s += i;', true],
    ['let i = 0; while (i < 3000) { o.x = a[i % 3] + i; i++; }', true],
    ['do { s++; } while (s < 3000);', true],
    ['for (const v of many) s += v;', true],
    ['for (const k in keyed) s += keyed[k];', true],
    ['for (let i = f(), n = many.length; i < n; i++) s++;', true],
    ['for (const v of many.filter((v) => v >= 0)) s += v;', true],
    ['for (let i = 0; i < 3000; i++) s += f();', false],
    ['for (const v of many) a.push(v);', false],
    ['for (let i = 0; i < 3000; i++) o = new K();', false],
    ['for (let i = 0; i < 3000; i++) s = String.raw`x${i}`;', false],
    ['for (let i = 0; i < 3000; i++) s = [...a].length;', false],
    ['let i = 0; while (i < 3000 + f()) i++;', false],
    ['for (let i = 0; i < 3000; i = i + 1 + f()) {}', false],
    ['for (const { v = f() } of objects) s++;', false],
    ['for (let i = 0; i < 3000; i++) o = class { static x = i; };', false],
    ['for (let i = 0; i < 3000; i++) for (let j = 0; j < 1; j++) s++;', false],
  ];
  for (const [loop, light] of cases) {
    let readings = 0;
    const counted = { now: () => (readings++, Date.now()) };
    runGuarded(`${setUp}\n${loop}\n`, { Date: counted, Array, Object });
    // One reading makes the runtime's time origin.
    const duringLoop = readings - 1;
    if (light) assert.equal(duringLoop, 0, `${loop}: light`);
    else assert.ok(duringLoop >= 10, `${loop}: read the clock ${duringLoop} times`);
  }
});
