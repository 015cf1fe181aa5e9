// Loop guards for the pupil's JavaScript as the preview serves it. Every loop gets a check at
// the top of its body; a loop that keeps the page busy for more than a second in one go is
// stopped with an Error thrown on the loop's own line. The checks are inserted without line
// breaks, so every line number the console shows is still the pupil's.
//
// The check is cheap: it counts down a shared budget and asks the runtime only when the
// budget runs out. The runtime reads the clock, and knows whether the page has had a turn of
// its event loop since it last looked from a tick counter that a timer moves: it arms a
// zero-delay timer whenever it looks, so a loop that waits (await, a timer, an animation frame)
// lets the timer run and finds the tick moved, which starts its second afresh. A loop that
// never yields never sees the tick move. Time spent in alert/confirm/prompt counts as busy:
// no timer runs while a dialog is open.
//
// Each guarded script begins (after its directives) with one statement that finds or makes
// the runtime, so a script works wherever it is loaded: the frame, a preview window, a .js
// file opened on its own.

import { parse } from 'acorn';
import { simple } from 'acorn-walk';
import { messages } from './messages.js';

const GUARD = '__tolamiLoop';

// ES5 and free of "<", so it is safe inside an inline script and, entity-encoded, inside an
// attribute. Its one argument is the stop message.
const runtimeSource = `(function (message) {
  var home = typeof globalThis === 'object' ? globalThis : self;
  if (home.${GUARD}) return home.${GUARD};
  var later = setTimeout, clock = performance;
  var tick = 0, seen = -1, armed = false, stopped = false, start = 0, last = 0, every = 1;
  function moveTick() { armed = false; tick++; }
  var guard = { b: 0, m: message, c: function () {
    var now = clock.now();
    if (tick !== seen) { seen = tick; start = now; stopped = false; }
    else if (stopped || now - start > 1000) { stopped = true; guard.b = 0; return true; }
    if (!armed) { armed = true; later(moveTick, 0); }
    every = now - last > 2 ? 1 : Math.min(every * 2, 1024);
    last = now;
    guard.b = every;
    return false;
  } };
  if (home.addEventListener) home.addEventListener('error', function (event) {
    if (stopped && event.error && event.error.message === message) { stopped = false; start = clock.now(); }
  });
  home.${GUARD} = guard;
  return guard;
})`;

// A stop stays in force until the error reaches the top (the page's error event) or the page
// gets its next turn, so a loop that catches it around an inner loop is stopped too.
const prologue = `var ${GUARD}=${runtimeSource.replace(/\n\s*/g, ' ')}(${JSON.stringify(messages.loopStopped)});`;

const check = `if(0>--${GUARD}.b&&${GUARD}.c())throw Error(${GUARD}.m);`;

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

// The insertions for one loop: the check right inside a block body that opens on the head's
// line; otherwise a block of our own, opened on the head's line, so the check (and the error
// it throws) is on the loop's line.
function loopEdits(source, loop) {
  const end = headEnd(source, loop);
  const body = loop.body;
  if (body.type === 'BlockStatement' && !lineBreak.test(source.slice(end, body.start))) {
    return [{ at: body.start + 1, text: check }];
  }
  return [
    { at: end, text: `{${check}` },
    { at: body.end, text: '}' },
  ];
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

function parseAs(source, kind) {
  const options = { ecmaVersion: 'latest', allowHashBang: true };
  if (kind === 'handler') return parse(source, { ...options, sourceType: 'script', allowReturnOutsideFunction: true });
  return parse(source, { ...options, sourceType: kind });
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
  const program = parseOrNull(source, kind);
  if (!program) return [];
  const edits = [];
  const visitors = Object.fromEntries(loopTypes.map((type) => [type, (loop) => edits.push(...loopEdits(source, loop))]));
  simple(program, visitors);
  if (edits.length === 0) return [];
  edits.push({ at: prologueAt(source, program), text: prologue });
  return edits.sort((a, b) => a.at - b.at);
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

// Types under which a script element runs as JavaScript; any other (a template, JSON data)
// is left alone.
const classicScriptTypes = new Set([
  '',
  'text/javascript',
  'application/javascript',
  'application/ecmascript',
  'application/x-ecmascript',
  'application/x-javascript',
  'text/ecmascript',
  'text/javascript1.0',
  'text/javascript1.1',
  'text/javascript1.2',
  'text/javascript1.3',
  'text/javascript1.4',
  'text/javascript1.5',
  'text/jscript',
  'text/livescript',
  'text/x-ecmascript',
  'text/x-javascript',
]);

function scriptKind(attributes) {
  if (attributes.some((attribute) => attribute.name === 'src')) return null;
  const typeAttribute = attributes.find((attribute) => attribute.name === 'type');
  const type = typeAttribute ? typeAttribute.value.trim().toLowerCase() : '';
  if (type === 'module') return 'module';
  return classicScriptTypes.has(type) ? 'script' : null;
}

// Elements whose text is not markup: a "<script>" inside a textarea is text.
const rawTextElements = new Set(['script', 'style', 'textarea', 'title', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript']);

const namedReferences = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

// An attribute value as the page's code sees it, with `rawAt[i]` the offset in the raw value
// where decoded character i starts (one more entry for the end). null for a character
// reference this reader does not know, so that handler is left as it is.
function decodeAttribute(raw) {
  let text = '';
  const rawAt = [];
  let at = 0;
  while (at < raw.length) {
    if (raw[at] !== '&') {
      rawAt.push(at);
      text += raw[at];
      at += 1;
      continue;
    }
    const reference = /^&(?:#(\d+)|#[xX]([0-9a-fA-F]+)|([a-zA-Z][a-zA-Z0-9]*));/.exec(raw.slice(at));
    if (!reference) {
      if (/^&[#a-zA-Z0-9]/.test(raw.slice(at))) return null;
      rawAt.push(at);
      text += '&';
      at += 1;
      continue;
    }
    let decoded;
    if (reference[1] !== undefined) decoded = String.fromCodePoint(Number(reference[1]));
    else if (reference[2] !== undefined) decoded = String.fromCodePoint(parseInt(reference[2], 16));
    else decoded = namedReferences[reference[3]];
    if (decoded === undefined) return null;
    for (let index = 0; index < decoded.length; index += 1) rawAt.push(at);
    text += decoded;
    at += reference[0].length;
  }
  rawAt.push(at);
  return { text, rawAt };
}

const encodeForAttribute = (text) =>
  text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/'/g, '&#39;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// An event-handler attribute's value with its loops guarded, in the attribute's own quoting
// (an unquoted value gets double quotes, as the check holds spaces).
function guardHandlerAttribute(attribute) {
  const decoded = decodeAttribute(attribute.value);
  if (!decoded) return null;
  const edits = guardEdits(decoded.text, 'handler');
  if (edits.length === 0) return null;
  const rawEdits = edits.map(({ at, text }) => ({ at: decoded.rawAt[at], text }));
  const value = applyEdits(attribute.value, rawEdits, encodeForAttribute);
  return attribute.quote ? value : `"${value}"`;
}

// Reads one tag's attributes from `at` (just after the tag name) -> { attributes, end } where
// end is just after ">". Each attribute: { name (lower case), value, valueStart, valueEnd,
// quote } with the value as written (entities not decoded).
function readAttributes(html, at) {
  const attributes = [];
  const pattern = /\s*(?:(\/?>)|([^\s"'>\/=]+|\/)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?)/y;
  pattern.lastIndex = at;
  for (;;) {
    const match = pattern.exec(html);
    if (!match) return { attributes, end: html.length };
    if (match[1]) return { attributes, end: pattern.lastIndex };
    if (match[2] === '/') continue;
    const value = match[3] ?? match[4] ?? match[5];
    if (value !== undefined) {
      const quote = match[3] !== undefined ? '"' : match[4] !== undefined ? "'" : '';
      const valueEnd = pattern.lastIndex - quote.length;
      attributes.push({ name: match[2].toLowerCase(), value, valueStart: valueEnd - value.length, valueEnd, quote });
    } else {
      attributes.push({ name: match[2].toLowerCase(), value: '' });
    }
  }
}

const handlerName = /^on[a-z]+$/;

// An HTML text with the loops of its inline scripts (classic and module) and of its
// event-handler attributes guarded. Scripts with src, other script types, comments and the
// text of raw-text elements are left as they are.
export function guardHtmlLoops(html) {
  const edits = [];
  const tag = /<!--|<([a-zA-Z][^\s\/>]*)/g;
  let match;
  while ((match = tag.exec(html))) {
    if (match[0] === '<!--') {
      const close = html.indexOf('-->', match.index + 4);
      if (close < 0) break;
      tag.lastIndex = close + 3;
      continue;
    }
    const name = match[1].toLowerCase();
    const { attributes, end } = readAttributes(html, tag.lastIndex);
    for (const attribute of attributes) {
      if (!handlerName.test(attribute.name) || attribute.valueStart === undefined) continue;
      const guarded = guardHandlerAttribute(attribute);
      if (guarded !== null) edits.push({ from: attribute.valueStart, to: attribute.valueEnd, text: guarded });
    }
    tag.lastIndex = end;
    if (!rawTextElements.has(name)) continue;
    const closing = new RegExp(`</${name}[\\s/>]`, 'ig');
    closing.lastIndex = end;
    const closed = closing.exec(html);
    const textEnd = closed ? closed.index : html.length;
    const kind = name === 'script' ? scriptKind(attributes) : null;
    if (kind) {
      const code = html.slice(end, textEnd);
      const guarded = guardLoops(code, kind);
      if (guarded !== code) edits.push({ from: end, to: textEnd, text: guarded });
    }
    tag.lastIndex = textEnd;
  }
  let out = '';
  let from = 0;
  for (const edit of edits) {
    out += html.slice(from, edit.from) + edit.text;
    from = edit.to;
  }
  return out + html.slice(from);
}
