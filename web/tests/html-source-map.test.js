import { test } from 'node:test';
import assert from 'node:assert/strict';
import { findSourceElement } from '../src/base/html-source-map.js';

// What the start tag found reads, for a path as the preview's bridge gives it.
const startTagAt = (html, path) => {
  const found = findSourceElement(html, path);
  return found && html.slice(found.start, found.end);
};

const page = [
  '<!doctype html>',
  '<html><head><title>t</title><script>if (a < b) document.write("<p>")</script></head>',
  '<body>',
  '<h1 id="title">쿠키</h1>',
  '<p class="one">하나',
  '<p class="two">둘 <b>굵게</b>',
  '<ul><li>a<li class="second">b</ul>',
  '<table><tr><td>1<td class="cell">2</table>',
  '<svg><circle r="1"/><rect class="r"/></svg>',
  '<img src="a.png"><div class="after-img"></div>',
  '<my-card><span class="inside">x</span></my-card>',
  '</body></html>',
].join('\n');

// [what, path, start tag]
const cases = [
  ['a heading', [['html', 0], ['body', 0], ['h1', 0]], '<h1 id="title">'],
  ['the second of two unclosed paragraphs', [['html', 0], ['body', 0], ['p', 1]], '<p class="two">'],
  ['inside the unclosed paragraph', [['html', 0], ['body', 0], ['p', 1], ['b', 0]], '<b>'],
  ['the second of two unclosed list items', [['html', 0], ['body', 0], ['ul', 0], ['li', 1]], '<li class="second">'],
  ['a cell in the tbody the browser adds', [['html', 0], ['body', 0], ['table', 0], ['tbody', 0], ['tr', 0], ['td', 1]], '<td class="cell">'],
  ['a self-closed svg child', [['html', 0], ['body', 0], ['svg', 0], ['rect', 0]], '<rect class="r"/>'],
  ['an element after a void one', [['html', 0], ['body', 0], ['div', 0]], '<div class="after-img">'],
  ['inside a custom element', [['html', 0], ['body', 0], ['my-card', 0], ['span', 0]], '<span class="inside">'],
  // a script made it: its nearest ancestor written in the text
  ['an element a script made', [['html', 0], ['body', 0], ['ul', 0], ['li', 5]], '<ul>'],
  ['a paragraph a script wrote into the head', [['html', 0], ['head', 0], ['p', 0]], '<head>'],
];

for (const [what, path, expected] of cases) {
  test(`findSourceElement: ${what}`, () => {
    assert.equal(startTagAt(page, path), expected);
  });
}

test('findSourceElement: a page without html, head and body written', () => {
  const bare = '<h1>제목</h1>\n<div><button id="go">시작</button></div>';
  assert.equal(startTagAt(bare, [['html', 0], ['body', 0], ['div', 0], ['button', 0]]), '<button id="go">');
  assert.equal(startTagAt(bare, [['html', 0], ['body', 0], ['canvas', 0]]), null);
});

// Pages with mistakes: the element is found in the tree the browser builds from them.
const brokenPage = [
  '<!doctype html>',
  '<html lang="ko"><body>',
  '<h1>쿠키 게임</h2>',
  '<p class="after">설명</p>',
  '<img src="cookie.png" alt="쿠키">',
  '<button id="go">시작</button>',
  '<table><tr><td>1</td></tr><p class="fostered">표 밖으로</p></table>',
  '<div class="box"><span>상자',
  '</body></html>',
].join('\n');

const brokenCases = [
  ['a paragraph after "<h1>…</h2>"', [['html', 0], ['body', 0], ['p', 0]], '<p class="after">'],
  ['a picture after it', [['html', 0], ['body', 0], ['img', 0]], '<img src="cookie.png" alt="쿠키">'],
  ['a button after it', [['html', 0], ['body', 0], ['button', 0]], '<button id="go">'],
  ['a paragraph a table put in front of itself', [['html', 0], ['body', 0], ['p', 1]], '<p class="fostered">'],
  ['inside elements never closed', [['html', 0], ['body', 0], ['div', 0], ['span', 0]], '<span>'],
];

for (const [what, path, expected] of brokenCases) {
  test(`findSourceElement on a page with mistakes: ${what}`, () => {
    assert.equal(startTagAt(brokenPage, path), expected);
  });
}
