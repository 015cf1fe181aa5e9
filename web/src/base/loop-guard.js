// Loop guards for the pupil's JavaScript as the preview serves it. Every loop gets a check at
// the top of its body; a loop that keeps the page busy for more than a second in one go is
// stopped with an Error thrown on the loop's own line. The checks are inserted without line
// breaks, so every line number the console shows is still the pupil's.
//
// How "busy in one go" is seen: the runtime's ticker, a 50 ms interval timer, moves a tick
// counter `t` whenever the page gets a turn of its event loop. The first check after the tick
// moved notes the time `z`; a later check that finds the tick where it was and `z` more than a
// second ago stops its loop. A loop that waits (await, a timer, an animation frame) lets the
// ticker run and starts its second afresh; one that never yields never sees the tick move.
// No timer runs while alert/confirm/prompt is open, so time spent in them counts as busy.
//
// The check is cheap: each loop counts its iterations in a variable of its own (a block
// around the loop declares it) and reads the clock only when the count passes the budget `b`,
// or for a light loop (one that calls nothing, see isLight) LIGHT times the budget.
// A dialog sets the budget to nothing until the next tick, so a loop around a dialog reads
// the clock on every iteration. The check calls no function but Date.now(), and stores only
// small integers: a call or an allocation on any path of a hot loop makes the engine's
// optimised code for the whole loop several times slower. (performance.now(), which no
// one can set, costs a loop in Chromium's engine twice as much as Date.now(), which the
// engine inlines.) A wall clock set back while a loop runs (the network's time arriving
// after a classroom machine starts) starts that loop's second again instead of letting it
// run on forever.
//
// Each guarded script begins (after its directives) with one statement that finds or makes
// the runtime, so a script works wherever it is loaded: the frame, a preview window, a .js
// file opened on its own.

import { Parser } from 'acorn';
import { messages } from './messages.js';
import { decodeAttributeValue, encodeAttributeValue, inlineScriptKind, isEventHandler, tokenizeHtml } from './html-scanner.js';

const GUARD = '__tolamiLoop';
const COUNT = '__tolamiCount';
const BUDGET = 255;

// ES5 and free of "<", so it is safe inside an inline script and, entity-encoded, inside an
// attribute. Its one argument is the stop message. Times are milliseconds since `o`, so they
// stay small integers.
//
// A stop stays in force until the page's next turn, or until the error reaches the top (the
// page's error event, after which later scripts get a second of their own), so a loop that
// catches it around an inner loop is stopped too.
const runtimeSource = `(function (message) {
  var home = typeof globalThis === 'object' ? globalThis : self;
  if (home.${GUARD}) return home.${GUARD};
  var guard = { b: ${BUDGET}, t: 0, s: -1, z: 0, o: Date.now(), m: message };
  var ticker = setInterval(function () { guard.t++; guard.b = ${BUDGET}; }, 50);
  if (ticker && ticker.unref) ticker.unref();
  function readClockAfter(name) {
    var dialog = home[name];
    if (typeof dialog !== 'function') return;
    home[name] = function () {
      try { return dialog.apply(this, arguments); } finally { guard.b = 0; }
    };
  }
  readClockAfter('alert'); readClockAfter('confirm'); readClockAfter('prompt');
  if (home.addEventListener) home.addEventListener('error', function (event) {
    if (event.error && event.error.message === message) guard.z = Date.now() - guard.o | 0;
  });
  home.${GUARD} = guard;
  return guard;
})`;

const prologue = `var ${GUARD}=${runtimeSource.replace(/\n\s*/g, ' ')}(${JSON.stringify(messages.loopStopped)});`;

// The clock reading a check makes once `passed` (its count past the budget): the count doubles
// as the reading, so Date.now() appears once, and goes back to `restart` afterwards.
const clockReading = (passed, restart) =>
  `if(${passed}){${COUNT}=Date.now()-${GUARD}.o|0;` +
  `if(${GUARD}.t!==${GUARD}.s){${GUARD}.s=${GUARD}.t;${GUARD}.z=${COUNT}}` +
  `else if(${COUNT}-${GUARD}.z>1e3)throw Error(${GUARD}.m);` +
  `else if(${COUNT}<${GUARD}.z)${GUARD}.z=${COUNT};${COUNT}=${restart}}`;

const opening = `{let ${COUNT}=0;`;
const check = clockReading(`++${COUNT}>${GUARD}.b`, '0');

// A light loop counts down from LIGHT times the full budget instead: its count starts at that
// and goes back to it after each clock reading, or to 0 when the budget is nothing (so it reads
// the clock at its next check). The count is always one of two constants less some turns, so
// the engine knows its range and counts down without an overflow test.
const LIGHT = 16;
const lightStart = `${GUARD}.b?${BUDGET * LIGHT}:0`;
const lightOpening = `{let ${COUNT}=${lightStart};`;
const lightCheck = clockReading(`--${COUNT}<0`, lightStart);

const loopTypes = ['WhileStatement', 'DoWhileStatement', 'ForStatement', 'ForInStatement', 'ForOfStatement'];

const lineBreak = /[\n\r\u2028\u2029]/;

// Where the loop's head ends: just after the ")" (or the "do") before its body. Between the
// last node of the head and the body there are only ")", ";", "(", spaces and comments.
function headEnd(source, loop) {
  let at;
  if (loop.type === 'DoWhileStatement') at = loop.start + 2;
  else if (loop.type === 'WhileStatement') at = loop.test.end;
  else if (loop.type === 'ForStatement') at = (loop.update ?? loop.test ?? loop.init)?.end ?? loop.start + 3;
  else at = loop.right.end;
  let end = at;
  while (at < loop.body.start) {
    if (source.startsWith('//', at)) {
      const lineEnd = source.slice(at).search(lineBreak);
      at = lineEnd < 0 ? loop.body.start : at + lineEnd;
    } else if (source.startsWith('/*', at)) {
      at = source.indexOf('*/', at + 2) + 2;
    } else if (/\s/.test(source[at])) {
      at += 1;
    } else {
      at += 1;
      end = at;
    }
  }
  return end;
}

// A light loop calls nothing and holds no other loop in what it runs on every turn (its test,
// update, binding and body; a for's start and what a for…of or for…in walks are evaluated
// once): no call, no `new`, no tagged template, no spread, no class (its static blocks and
// fields run code). One of its turns is a short run of plain operations, so it may go LIGHT
// times as many turns between clock readings. What an operation may call behind the scenes (a
// getter, valueOf) does not count. The price: a light loop inside another loop starts its count
// afresh at each entry, so the outer loop's BUDGET turns may hold up to BUDGET * LIGHT light
// turns each before a clock reading; at the few nanoseconds a plain turn takes, milliseconds.
//
// Why it matters: once the engine has seen a check read the clock, its optimised code for the
// loop holds that call (and the throw), and in V8 a call or a throw anywhere in a for…of's body
// made a loop over an array run at a quarter of its speed (likely the loop's implicit "close
// the iterator" path, which then keeps the iterator object alive). A light loop over a few
// thousand items never reaches its clock reading, so its optimised code holds neither.
const heavyTypes = new Set([
  ...loopTypes,
  'CallExpression',
  'NewExpression',
  'TaggedTemplateExpression',
  'ImportExpression',
  'SpreadElement',
  'ClassExpression',
  'ClassDeclaration',
]);

const evaluatedOnce = new Set(['init', 'right']);

function isLight(loop) {
  const pending = [loop];
  while (pending.length > 0) {
    const node = pending.pop();
    if (node !== loop && heavyTypes.has(node.type)) return false;
    for (const key in node) {
      if (node === loop && evaluatedOnce.has(key)) continue;
      const value = node[key];
      if (value === null || typeof value !== 'object') continue;
      if (Array.isArray(value)) {
        for (const item of value) if (item && typeof item.type === 'string') pending.push(item);
      } else if (typeof value.type === 'string') {
        pending.push(value);
      }
    }
  }
  return true;
}

// The insertions for one loop: a block around it (and its labels) that declares its count;
// the check right inside a block body that opens on the head's line, otherwise in a block of
// our own opened on the head's line, so the check (and the error it throws) is on the loop's
// line.
function loopEdits(source, loop, loopStart) {
  const end = headEnd(source, loop);
  const body = loop.body;
  const light = isLight(loop);
  const loopCheck = light ? lightCheck : check;
  const around = [
    { at: loopStart, text: light ? lightOpening : opening },
    { at: loop.end, text: '}' },
  ];
  if (body.type === 'BlockStatement' && !lineBreak.test(source.slice(end, body.start))) {
    return [...around, { at: body.start + 1, text: loopCheck }];
  }
  return [...around, { at: end, text: `{${loopCheck}` }, { at: body.end, text: '}' }];
}

// After the directives ("use strict"), which must stay first to keep their meaning, or after
// a "#!" line.
function prologueAt(source, program) {
  let at = 0;
  if (source.startsWith('#!')) {
    const lineEnd = source.search(lineBreak);
    at = lineEnd < 0 ? source.length : lineEnd + (source.startsWith('\r\n', lineEnd) ? 2 : 1);
  }
  for (const statement of program.body) {
    if (statement.type !== 'ExpressionStatement' || statement.directive === undefined) break;
    at = statement.end;
  }
  return at;
}

const loopTypeSet = new Set(loopTypes);

// The parser notes every loop as it parses it, and where its labels start (a label must stay
// on the loop, inside the block around it), which spares a second walk over the tree.
const LoopNotingParser = Parser.extend(
  (Base) =>
    class extends Base {
      note(loop) {
        this.loops.push(loop);
        return loop;
      }

      parseDoStatement(...args) {
        return this.note(super.parseDoStatement(...args));
      }

      parseWhileStatement(...args) {
        return this.note(super.parseWhileStatement(...args));
      }

      // A plain for (;;); parseForIn makes for…in and for…of.
      parseFor(...args) {
        return this.note(super.parseFor(...args));
      }

      parseForIn(...args) {
        return this.note(super.parseForIn(...args));
      }

      parseLabeledStatement(...args) {
        const node = super.parseLabeledStatement(...args);
        let labelled = node.body;
        while (labelled.type === 'LabeledStatement') labelled = labelled.body;
        if (loopTypeSet.has(labelled.type)) this.labelStarts.set(labelled, node.start);
        return node;
      }
    },
);

function parseAs(source, kind) {
  const options = { ecmaVersion: 'latest', allowHashBang: true, sourceType: kind === 'module' ? 'module' : 'script' };
  if (kind === 'handler') options.allowReturnOutsideFunction = true;
  const parser = new LoopNotingParser(options, source);
  parser.loops = [];
  parser.labelStarts = new Map();
  const program = parser.parse();
  return { program, loops: parser.loops, labelStarts: parser.labelStarts };
}

// Parses as `kind` ("script", "module" or "handler"); "either" tries a script, then a module.
function parseOrNull(source, kind) {
  const kinds = kind === 'either' ? ['script', 'module'] : [kind];
  for (const each of kinds) {
    try {
      return parseAs(source, each);
    } catch {
      // a syntax error: the next kind, or nothing
    }
  }
  return null;
}

// -> sorted list of { at, text }, empty when the code has no loop or does not parse.
function guardEdits(source, kind) {
  const parsed = parseOrNull(source, kind);
  if (!parsed || parsed.loops.length === 0) return [];
  const { loops, labelStarts } = parsed;
  // The parser finishes inner loops first, so a later loop is never inside an earlier one.
  const edits = loops.flatMap((loop, order) =>
    loopEdits(source, loop, labelStarts.get(loop) ?? loop.start).map((edit) => ({ ...edit, order })),
  );
  edits.push({ at: prologueAt(source, parsed.program), text: prologue, order: Infinity });
  // At one offset: what ends there closes first, then what starts there opens, outer first.
  const closing = (edit) => edit.text === '}';
  return edits.sort((a, b) => a.at - b.at || closing(b) - closing(a) || b.order - a.order);
}

function applyEdits(source, edits, encode = (text) => text) {
  let out = '';
  let from = 0;
  for (const { at, text } of edits) {
    out += source.slice(from, at) + encode(text);
    from = at;
  }
  return out + source.slice(from);
}

// JavaScript with every loop guarded. kind: "script", "module", "handler" (an event-handler
// attribute's code) or "either". Code that does not parse comes back unchanged, so the
// engine reports its syntax error as written.
export function guardLoops(source, kind = 'either') {
  return applyEdits(source, guardEdits(source, kind));
}

// ---- HTML: inline scripts and event-handler attributes ----

// An event-handler attribute's value with its loops guarded, in the attribute's own quoting
// (an unquoted value gets double quotes, as the check holds spaces).
function guardHandlerAttribute(attribute) {
  const decoded = decodeAttributeValue(attribute.value);
  if (!decoded) return null;
  const edits = guardEdits(decoded.text, 'handler');
  if (edits.length === 0) return null;
  const rawEdits = edits.map(({ at, text }) => ({ at: decoded.rawAt[at], text }));
  const value = applyEdits(attribute.value, rawEdits, encodeAttributeValue);
  return attribute.quote ? value : `"${value}"`;
}

// An HTML text with the loops of its inline scripts (classic and module) and of its
// event-handler attributes guarded. Scripts with src, other script types, comments and the
// text of other raw-text elements are left as they are.
export function guardHtmlLoops(html) {
  const edits = [];
  // A raw text follows its own start tag.
  let tag = null;
  for (const token of tokenizeHtml(html)) {
    if (token.type === 'startTag') {
      tag = token;
      for (const attribute of tag.attributes.filter(isEventHandler)) {
        const guarded = guardHandlerAttribute(attribute);
        if (guarded !== null) edits.push({ from: attribute.valueStart, to: attribute.valueEnd, text: guarded });
      }
    } else if (token.type === 'rawText' && token.element === 'script') {
      const kind = inlineScriptKind(tag);
      if (!kind) continue;
      const code = html.slice(token.start, token.end);
      const guarded = guardLoops(code, kind);
      if (guarded !== code) edits.push({ from: token.start, to: token.end, text: guarded });
    }
  }
  let out = '';
  let from = 0;
  for (const edit of edits) {
    out += html.slice(from, edit.from) + edit.text;
    from = edit.to;
  }
  return out + html.slice(from);
}
