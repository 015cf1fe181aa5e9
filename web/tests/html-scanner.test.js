// The HTML tokenizer: which tokens a page is cut into (and that they cover it without gaps),
// attributes with their quoting and offsets, what a script tag runs as, and attribute values
// decoded with the way back to their raw offsets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  decodeAttributeValue,
  encodeAttributeValue,
  inlineScriptKind,
  isEventHandler,
  tokenizeHtml,
} from '../src/base/html-scanner.js';

// Each token as "type:its source text", with the name for tags and raw texts.
function shapes(html) {
  return tokenizeHtml(html).map((token) => {
    const name = token.name ?? token.element;
    return `${token.type}${name === undefined ? '' : `(${name})`}:${html.slice(token.start, token.end)}`;
  });
}

const tokenCases = [
  ['text only', 'hello', ['text:hello']],
  [
    'tags, text and an end tag with spaces',
    '<p class=x>Hi</P >',
    ['startTag(p):<p class=x>', 'text:Hi', 'endTag(p):</P >'],
  ],
  ['a comment hides a tag', 'a<!-- <b onclick="x"> -->c', ['text:a', 'comment:<!-- <b onclick="x"> -->', 'text:c']],
  ['a comment left open runs to the end', '<!-- <i>', ['comment:<!-- <i>']],
  ['"<!-->" and "<!--->" are whole comments, as browsers read them', '<!--><b>-->\n<!--->',
    ['comment:<!-->', 'startTag(b):<b>', 'text:-->\n', 'comment:<!--->']],
  ['the doctype, any letter case', '<!DocType html>\n<html>', ['doctype:<!DocType html>', 'text:\n', 'startTag(html):<html>']],
  [
    'a script body is raw text up to its end tag, in any letter case',
    '<script>if (a <b) x("</scrip")</SCRIPT\n>',
    ['startTag(script):<script>', 'rawText(script):if (a <b) x("</scrip")', 'endTag(script):</SCRIPT\n>'],
  ],
  [
    'a script inside a textarea is text',
    '<textarea><script>x</script></textarea>',
    ['startTag(textarea):<textarea>', 'rawText(textarea):<script>x</script>', 'endTag(textarea):</textarea>'],
  ],
  ['an empty script still has its raw text', '<script></script>', ['startTag(script):<script>', 'rawText(script):', 'endTag(script):</script>']],
  ['a script never closed runs to the end', '<script>a<b>', ['startTag(script):<script>', 'rawText(script):a<b>']],
  ['a self-closing tag', '<br/><img src=a.png />', ['startTag(br):<br/>', 'startTag(img):<img src=a.png />']],
  ['"<" not starting a tag is text', 'a < b <3 <?x?> </ >', ['text:a < b <3 <?x?> </ >']],
  ['a tag never closed runs to the end', 'x<div id="a"', ['text:x', 'startTag(div):<div id="a"']],
  ['a quote where a name should start is part of the name, as in a browser', '<div "x"><b>', ['startTag(div):<div "x">', 'startTag(b):<b>']],
  ['a quoted value never closed runs the tag to the end', '<a href="x.html>go</a><b>', ['startTag(a):<a href="x.html>go</a><b>']],
  ['a tag without its ">" takes the next tag as an attribute', '<img src="a.png"\n<p>x</p>', ['startTag(img):<img src="a.png"\n<p>', 'text:x', 'endTag(p):</p>']],
  ['an end tag ends at its first ">"', '</div title="<b>"><i>', ['endTag(div):</div title="<b>', 'text:">', 'startTag(i):<i>']],
];

test('tokenizeHtml: the tokens of a page, in order, covering it without gaps', () => {
  for (const [name, html, expected] of tokenCases) {
    assert.deepEqual(shapes(html), expected, name);
    let at = 0;
    for (const token of tokenizeHtml(html)) {
      assert.equal(token.start, at, `${name}: no gap before ${token.type}`);
      at = token.end;
    }
    assert.equal(at, html.length, `${name}: to the end`);
  }
});

test('tokenizeHtml: attributes with their names, quoting, values and offsets', () => {
  const html = `<A HREF="x y" data-n='it"s' w=5 hidden / on=&amp; selected>`;
  const [tag] = tokenizeHtml(html);
  assert.equal(tag.name, 'a');
  assert.equal(tag.selfClosing, false);
  const rows = tag.attributes.map((attribute) => [
    attribute.name,
    attribute.quote,
    attribute.value,
    html.slice(attribute.start, attribute.end),
    attribute.valueStart === null ? null : html.slice(attribute.valueStart, attribute.valueEnd),
  ]);
  assert.deepEqual(rows, [
    ['href', '"', 'x y', 'HREF="x y"', 'x y'],
    ['data-n', "'", 'it"s', `data-n='it"s'`, 'it"s'],
    ['w', '', '5', 'w=5', '5'],
    ['hidden', null, '', 'hidden', null],
    ['on', '', '&amp;', 'on=&amp;', '&amp;'],
    ['selected', null, '', 'selected', null],
  ]);
  assert.deepEqual(
    tag.attributes.map((attribute) => html.slice(attribute.start, attribute.nameEnd)),
    ['HREF', 'data-n', 'w', 'hidden', 'on', 'selected'],
    'nameEnd: where each name ends as written',
  );
  assert.equal(tokenizeHtml('<x a=1/>')[0].selfClosing, false, 'an unquoted value takes the "/"');
  assert.equal(tokenizeHtml('<x a="1"/>')[0].selfClosing, true);
});

test('tokenizeHtml: what was left open (tags, comments, attribute values)', () => {
  const closedness = (html) =>
    tokenizeHtml(html)
      .filter((token) => token.closed !== undefined)
      .map((token) => [token.type, token.closed, ...(token.attributes ?? []).map((attribute) => attribute.valueClosed)]);
  const cases = [
    ['<p a="1" b=\'2\' c=3 d>', [['startTag', true, true, true, true, true]]],
    ['<p a="1', [['startTag', false, false]]],
    ["<p a='1\n", [['startTag', false, false]]],
    ['<p a="1"', [['startTag', false, true]]],
    ['</p', [['endTag', false]]],
    ['<!-- a --><!-- b', [['comment', true], ['comment', false]]],
  ];
  for (const [html, expected] of cases) assert.deepEqual(closedness(html), expected, html);
});

test('inlineScriptKind and isEventHandler: what a script tag runs and which attributes are handlers', () => {
  const kinds = [
    ['<script>', 'script'],
    ['<script type="">', 'script'],
    ['<script type=" Text/JavaScript ">', 'script'],
    ['<script language="x" type="application/x-javascript">', 'script'],
    ['<script TYPE=module>', 'module'],
    ['<script type="text/plain">', null],
    ['<script type="application/json">', null],
    ['<script src="a.js">', null],
    ['<script type="module" src="a.js">', null],
  ];
  for (const [html, kind] of kinds) assert.equal(inlineScriptKind(tokenizeHtml(html)[0]), kind, html);

  const [tag] = tokenizeHtml('<b onclick="f()" ONLOAD=g() onx on-x="y" on2="z" one=\'1\'>');
  assert.deepEqual(
    tag.attributes.filter(isEventHandler).map((attribute) => attribute.name),
    ['onclick', 'onload', 'one'],
  );
});

test('decodeAttributeValue: character references decoded, each character mapped back to its raw offset', () => {
  const cases = [
    ['a&amp;b', 'a&b', [0, 1, 6, 7]],
    ['&lt;&#60;&#x3C;&#X3c;', '<<<<', [0, 4, 9, 15, 21]],
    ['x & y&', 'x & y&', [0, 1, 2, 3, 4, 5, 6]],
    ['&#128512;!', '\u{1F600}!', [0, 0, 9, 10]],
    ['&quot;&apos;&nbsp;&gt;', `"'\u00a0>`, [0, 6, 12, 18, 22]],
    ['', '', [0]],
  ];
  for (const [raw, text, rawAt] of cases) assert.deepEqual(decodeAttributeValue(raw), { text, rawAt }, raw);
  for (const raw of ['&copy;', 'a&#12', '&x1;', 'x&y']) assert.equal(decodeAttributeValue(raw), null, raw);
});

test('encodeAttributeValue: the text comes back from any quoting', () => {
  const text = `if (a < b && c > "d") f('e');`;
  const encoded = encodeAttributeValue(text);
  assert.doesNotMatch(encoded, /["'<>]/);
  for (const quote of ['"', "'"]) {
    const [tag] = tokenizeHtml(`<b onclick=${quote}${encoded}${quote}>`);
    assert.equal(decodeAttributeValue(tag.attributes[0].value).text, text, quote);
  }
});
