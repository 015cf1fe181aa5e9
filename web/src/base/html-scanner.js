// A small HTML tokenizer for reading a pupil's page without a DOM: it cuts the text into
// tags (with their attributes, each with its quoting and offsets), comments, the doctype,
// the text of raw-text elements (a script's code, a style sheet) and the text between them.
// Every token carries its [start, end) offsets in the source, so a caller can change a part
// of the page in place and leave every other byte (and so every line number) as written.
//
// It reads as forgivingly as a browser where that is cheap, but it is not a full HTML
// parser: character references are decoded only on request (decodeAttributeValue), "<!"
// declarations other than comments and the doctype, "<?" and "</" without a name are text.
// What a browser reads from a broken tag is kept as a browser keeps it (a quote or a "<"
// where an attribute's name starts is part of that name; a quote never closed runs to the
// end of the text), and each token says whether it was closed, so that the pupil's mistakes
// can be pointed at (base/html-checks.js).

// Elements whose text is not markup: a "<script>" inside a textarea is text.
const rawTextElements = new Set(['script', 'style', 'textarea', 'title', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript']);

// A tag's name, from its first letter.
const tagNamePattern = /[^\s\/>]*/y;

// Where a raw-text element's text ends, by element name (made once per name).
const rawTextEnds = new Map();
function rawTextEnd(name) {
  let pattern = rawTextEnds.get(name);
  if (!pattern) {
    pattern = new RegExp(`</${name}[\\s/>]`, 'ig');
    rawTextEnds.set(name, pattern);
  }
  return pattern;
}

// Where the next token other than text starts.
const markupStart = /<(?:!--|![dD][oO][cC][tT][yY][pP][eE]|\/?[a-zA-Z])/g;

// One attribute, or the end of the tag, from just after the tag's name. As in a browser, a
// name runs up to a space, "/", ">" or "=" (its first character may be "=", a quote or "<"),
// and a quoted value without its closing quote runs to the end of the text.
const attributePattern = /(\s*)(?:(\/?>)|([^\s>\/][^\s>\/=]*|\/)(?:\s*=\s*(?:"([^"]*)("?)|'([^']*)('?)|([^\s>]+)))?)/y;

// Reads one tag's attributes from `at` (just after its name) -> { attributes, selfClosing,
// closed, end } where end is just after ">", or the end of the text for a tag never closed
// (closed false).
function readAttributes(html, at) {
  const attributes = [];
  const pattern = attributePattern;
  pattern.lastIndex = at;
  for (;;) {
    const match = pattern.exec(html);
    if (!match) return { attributes, selfClosing: false, closed: false, end: html.length };
    const [, space, tagEnd, rawName, doubleQuoted, doubleClose, singleQuoted, singleClose, unquoted] = match;
    if (tagEnd) return { attributes, selfClosing: tagEnd === '/>', closed: true, end: pattern.lastIndex };
    if (rawName === '/') continue;
    const start = match.index + space.length;
    const nameEnd = start + rawName.length;
    const end = pattern.lastIndex;
    const name = rawName.toLowerCase();
    const value = doubleQuoted ?? singleQuoted ?? unquoted;
    if (value === undefined) {
      attributes.push({ name, start, nameEnd, end, value: '', quote: null, valueStart: null, valueEnd: null, valueClosed: true });
      continue;
    }
    const quote = doubleQuoted !== undefined ? '"' : singleQuoted !== undefined ? "'" : '';
    const closingQuote = doubleClose ?? singleClose ?? '';
    const valueEnd = end - closingQuote.length;
    attributes.push({
      name,
      start,
      nameEnd,
      end,
      value,
      quote,
      valueStart: valueEnd - value.length,
      valueEnd,
      valueClosed: closingQuote === quote,
    });
  }
}

// The tokens of an HTML text, in order, covering it without gaps:
//   { type: 'text', start, end }
//   { type: 'comment', closed, start, end }         "<!-- … -->" (an open one runs to the end)
//   { type: 'doctype', start, end }                 "<!DOCTYPE … >"
//   { type: 'startTag', name, attributes, selfClosing, closed, start, end }
//   { type: 'endTag', name, closed, extra, start, end }   extra: { start, end } of what
//                                                   stands between its name and ">", or null
//   { type: 'rawText', element, start, end }        a raw-text element's text, right after its
//                                                   start tag (possibly empty)
// Names are in lower case; `closed` is false for a tag or comment that runs to the end of
// the text without its ">" or "-->". An attribute is { name, start, nameEnd, end, value,
// quote, valueStart, valueEnd, valueClosed }: value as written (character references not
// decoded, '' when there is none), quote '"', "'" or '' (unquoted), and null with null value
// offsets when the attribute has no value; valueClosed is false for a quoted value whose
// closing quote never came.
export function tokenizeHtml(html) {
  const tokens = [];
  const pushText = (start, end) => {
    if (end > start) tokens.push({ type: 'text', start, end });
  };
  const scan = new RegExp(markupStart);
  let at = 0;
  let match;
  while ((match = scan.exec(html))) {
    const start = match.index;
    pushText(at, start);
    const opening = match[0].toLowerCase();
    if (opening === '<!--') {
      // "<!-->" and "<!--->" are comments that end at once, as a browser reads them.
      const abrupt = /^-?>/.exec(html.slice(start + 4, start + 6));
      const close = abrupt ? start + 4 + abrupt[0].length - 3 : html.indexOf('-->', start + 4);
      at = close < 0 ? html.length : close + 3;
      tokens.push({ type: 'comment', closed: close >= 0, start, end: at });
    } else if (opening === '<!doctype') {
      const close = html.indexOf('>', scan.lastIndex);
      at = close < 0 ? html.length : close + 1;
      tokens.push({ type: 'doctype', start, end: at });
    } else if (opening.startsWith('</')) {
      const name = tagNamePattern;
      name.lastIndex = scan.lastIndex;
      name.exec(html);
      const close = html.indexOf('>', name.lastIndex);
      at = close < 0 ? html.length : close + 1;
      // What stands between the name and ">": nothing, or attributes (which an end tag cannot
      // have), or a tag it ran into because its own ">" is missing.
      const rest = html.slice(name.lastIndex, close < 0 ? html.length : close);
      const restAt = name.lastIndex + rest.search(/\S|$/);
      tokens.push({
        type: 'endTag',
        name: html.slice(start + 2, name.lastIndex).toLowerCase(),
        closed: close >= 0,
        extra: /[^\s/]/.test(rest) ? { start: restAt, end: name.lastIndex + rest.trimEnd().length } : null,
        start,
        end: at,
      });
    } else {
      at = startTag(html, start, scan.lastIndex - 1, tokens);
    }
    scan.lastIndex = at;
  }
  pushText(at, html.length);
  return tokens;
}

// Adds the start tag whose name begins at `nameAt` (and, for a raw-text element, its text)
// to `tokens`; returns where the next token starts.
function startTag(html, start, nameAt, tokens) {
  const nameEnd = tagNamePattern;
  nameEnd.lastIndex = nameAt;
  nameEnd.exec(html);
  const name = html.slice(nameAt, nameEnd.lastIndex).toLowerCase();
  const { attributes, selfClosing, closed, end } = readAttributes(html, nameEnd.lastIndex);
  tokens.push({ type: 'startTag', name, attributes, selfClosing, closed, start, end });
  if (!rawTextElements.has(name)) return end;
  const closing = rawTextEnd(name);
  closing.lastIndex = end;
  const endTag = closing.exec(html);
  const textEnd = endTag ? endTag.index : html.length;
  tokens.push({ type: 'rawText', element: name, start: end, end: textEnd });
  return textEnd;
}

// ---- what the tokens mean ----

// Types under which a script element runs as JavaScript; any other (a template, JSON data)
// is not code.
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

// How a script start tag's own text runs: "script" (classic), "module", or null when it
// does not run as JavaScript or runs a file (src) instead.
export function inlineScriptKind(tag) {
  if (tag.attributes.some((attribute) => attribute.name === 'src')) return null;
  const typeAttribute = tag.attributes.find((attribute) => attribute.name === 'type');
  const type = typeAttribute ? typeAttribute.value.trim().toLowerCase() : '';
  if (type === 'module') return 'module';
  return classicScriptTypes.has(type) ? 'script' : null;
}

// An attribute whose value is the code of an event handler (onclick="…").
export function isEventHandler(attribute) {
  return /^on[a-z]+$/.test(attribute.name) && attribute.quote !== null;
}

const namedReferences = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

// An attribute value as the page's code sees it, with `rawAt[i]` the offset in the raw value
// where decoded character i starts (one more entry for the end). null for a character
// reference this reader does not know, so that a caller leaves such a value as it is.
export function decodeAttributeValue(raw) {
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

// Text as an attribute value in any quoting.
export function encodeAttributeValue(text) {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/'/g, '&#39;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}
