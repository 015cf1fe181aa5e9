// The HTML checks: each kind of mistake found on its line, with its Korean message naming the
// tag or attribute; correct pages (optional end tags, void tags written XML-style, custom
// elements, inline SVG, templates, scripts and styles holding "<" and "</", comments, Korean
// text, entities) give nothing; src/href to project files that are not there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkHtml, linkedProjectPath } from '../src/base/html-checks.js';
import { messages } from '../src/base/messages.js';

const say = messages.htmlChecks;
const project = new Set(['index.html', 'style.css', 'game.js', 'img/cat.png', 'pages/about.html']);
const check = (html, path = 'index.html') => checkHtml(html, { path, projectPaths: project });
const brief = (findings) => findings.map(({ kind, line, message }) => [kind, line, message]);

// [what, html, [[kind, line, message], …]]: exactly these findings, in this order.
const mistakes = [
  ['a close tag that does not match', '<body>\n<h1>쿠키 게임</h2>\n<p>hi</p>\n</body>', [['mismatched-end-tag', 2, say.mismatchedEndTag('h1', 'h2')]]],
  ['a list closed with the other list', '<ul>\n<li>a\n<li>b\n</ol>', [['mismatched-end-tag', 4, say.mismatchedEndTag('ul', 'ol')]]],
  ['a close tag too many', '<div>\n<p>x</p></p>\n</div>', [['stray-end-tag', 2, say.strayEndTag('p')]]],
  ['a close tag with no open tag', '<div>a</span>\n</div>', [['stray-end-tag', 1, say.strayEndTag('span')]]],
  ['a div never closed', '<body>\n<div class="box">\n<p>hi</p>\n</body>', [['unclosed-element', 2, say.unclosedElement('div')]]],
  ['an element left open at the end', '<main>\n<section>\n<h2>제목</h2>', [
    ['unclosed-element', 1, say.unclosedElement('main')],
    ['unclosed-element', 2, say.unclosedElement('section')],
  ]],
  ['a span closed by its parent', '<p>\n<span>a\n</p>', [['unclosed-element', 2, say.unclosedElement('span')]]],
  ['misnested tags: one mistake, told once', '<b><i>x</b></i>', [['unclosed-element', 1, say.unclosedElement('i')]]],
  ['a script never closed', '<p>a</p>\n<script>\nlet a = 1;', [['unclosed-element', 2, say.unclosedElement('script')]]],
  ['"<div/>" does not close a div', '<div/>\n<p>x</p>', [['self-closed-element', 1, say.selfClosedElement('div')]]],
  ['a close tag for img', '<img src="img/cat.png"></img>', [['void-end-tag', 1, say.voidEndTag('img')]]],
  ['a close tag for br and input', '줄<br></br>\n<input></input>', [
    ['void-end-tag', 1, say.voidEndTag('br')],
    ['void-end-tag', 2, say.voidEndTag('input')],
  ]],
  ['an open tag without ">" takes the next tag', '<div class="box"\n<h1>Hi</h1>\n</div>', [['unterminated-tag', 1, say.unterminatedTag('div')]]],
  ['an open tag cut off at the end', '<p>a</p>\n<img src="img/cat.png"', [['unterminated-tag', 2, say.unterminatedTag('img')]]],
  ['an attribute value never closed', '<p>\n<a href="pages/about.html>소개</a>\n</p>', [['unterminated-attribute-value', 2, say.unterminatedValue('a', 'href')]]],
  ['a value closed by the next one\'s quote', '<img src="img/cat.png alt="고양이">', [['unterminated-attribute-value', 1, say.unterminatedValue('img', 'src')]]],
  ['a value without its opening quote', '<img src=img/cat.png">', [['unterminated-attribute-value', 1, say.unterminatedValue('img', 'src')]]],
  ['a comment never closed', '<p>a</p>\n<!-- 메모\n<p>b</p>', [['unterminated-comment', 2, say.unterminatedComment]]],
  ['the same attribute twice', '<img\n  src="img/cat.png"\n  alt="a" ALT="b">', [['duplicate-attribute', 3, say.duplicateAttribute('img', 'alt')]]],
  ['the same id twice', '<p id="score">0</p>\n<template><b id="score"></b></template>\n<div id="score"></div>', [['duplicate-id', 3, say.duplicateId('score', 1)]]],
  ['a script with src that holds code', '<script src="game.js">\n  start();\n</script>', [['script-src-with-code', 2, say.scriptSourceWithCode]]],
  ['a missing file, and one in other letter case', '<link rel="stylesheet" href="Style.css">\n<img src="img/dog.png">', [
    ['missing-file', 1, say.missingFile('Style.css', 'style.css')],
    ['missing-file', 2, say.missingFile('img/dog.png', null)],
  ]],
  ['a missing file of the first of two src', '<img src="x.png" src="img/cat.png">', [
    ['missing-file', 1, say.missingFile('x.png', null)],
    ['duplicate-attribute', 1, say.duplicateAttribute('img', 'src')],
  ]],
  ['CRLF and CR line ends count as in the editor', '<p>a</p>\r\n<p>b</p>\r<h1>x</h3>', [['mismatched-end-tag', 3, say.mismatchedEndTag('h1', 'h3')]]],

  // one finding for one mistake, where it is: the floods a browser's reading makes
  ['a script tag without ">": one finding, no "attribute twice"', '<script\nconst a = 1;\nconst b = 2;\nconst a = 3;\n</script>\n<p>끝</p>', [
    ['unterminated-tag', 1, say.unterminatedTag('script')],
  ]],
  ['a heading without ">" before its text', '<h1 제목</h1>\n<p>x</p>', [['unterminated-tag', 1, say.unterminatedTag('h1')]]],
  ['a dropped quote that runs over lines: one finding, on its line', '<a href="pages/about.html>소개</a>\n<p>hi</p>\n<div><img src="img/cat.png"></div>\n</div>\n<h2>x</h2>', [
    ['unterminated-attribute-value', 1, say.unterminatedValue('a', 'href')],
  ]],
  ['a comment never closed inside elements: nothing more about them', '<div>\n<section>\n<!-- 메모\n<p>b</p>\n</div>', [
    ['unterminated-comment', 3, say.unterminatedComment],
  ]],
  ['an end tag without ">": blamed on itself, not the next line', '<h1>제목</h1\n<p>글</p>\n<p>둘</p>', [
    ['unterminated-tag', 1, say.unterminatedEndTag('h1')],
  ]],
  ['a start tag run into the next one', '<footer<p>글</p></footer>\n<p>끝</p>', [['unterminated-tag', 1, say.unterminatedTag('footer')]]],
  ['a script tag without ">" before a function', '<script\nfunction check() {\n  const n = Number("3");\n}\n</script>\n<p>끝</p>', [
    ['unterminated-tag', 1, say.unterminatedTag('script')],
  ]],
  ['a dropped quote in a style attribute: no CSS findings from what it took in', '<p><span style="font-weight: bold>굵게</span>\n<div style="text-align: center">x</div>\n</p>', [
    ['unterminated-attribute-value', 1, say.unterminatedValue('span', 'style')],
  ]],
  ['an end tag without ">" before another end tag', '<nav>\n<ul>\n<li>a</li>\n</ul\n</nav>\n<p>x</p>', [['unterminated-tag', 4, say.unterminatedEndTag('ul')]]],
  ['an end tag without ">" before an svg', '<p>글</p\n<svg viewBox="0 0 1 1"><circle r="1"/><path d="M0 0"/></svg>', [['unterminated-tag', 1, say.unterminatedEndTag('p')]]],
  ['a start tag without ">" before an end tag', '<table>\n<tr><td>1<td3\n</table>\n<p>x</p>', [['unterminated-tag', 2, say.unterminatedTag('td3')]]],
  ['a list item\'s end tag without ">"', '<ul>\n<li>a</li>\n<li>b</li\n<li>c</li>\n</ul>', [['unterminated-tag', 3, say.unterminatedEndTag('li')]]],
  // the names pupils misspell, and what HTML does not let a page write
  ['a misspelled element', '<hedaer>\n<h1>x</h1>\n</hedaer>', [['unknown-element', 1, say.unknownElement('hedaer', 'header')]]],
  ['an element that does not exist at all', '<zzqq>x</zzqq>', [['unknown-element', 1, say.unknownElement('zzqq', null)]]],
  ['a misspelled attribute', '<img scr="img/cat.png" alt="x">', [['unknown-attribute', 1, say.unknownAttribute('img', 'scr', 'src')]]],
  ['an attribute of another element', '<p>\n<a herf="pages/about.html">소개</a>', [['unknown-attribute', 2, say.unknownAttribute('a', 'herf', 'href')]]],
  ['a misspelled global attribute of an element with no own ones', '<span clas="big">크게</span>', [['unknown-attribute', 1, say.unknownAttribute('span', 'clas', 'class')]]],
  ['a block inside a paragraph leaves its "</p>" alone', '<p><h1>제목</h1></p>', [['block-in-paragraph', 1, say.blockInParagraph('h1')]]],
  ['a list inside a paragraph, over lines', '<p>\n<span>목록</span>\n<ul><li>a</ul>\n</p>', [['block-in-paragraph', 3, say.blockInParagraph('ul')]]],
  ['attributes in an end tag', '<div>\n</div class="box">', [['end-tag-attribute', 2, say.endTagAttribute('div', 'class')]]],
  ['"<p/>" does not close a p', '<p/>\n<p>x</p>', [['self-closed-element', 1, say.selfClosedElement('p')]]],
  ['a missing file with a near name', '<img src="img/cat.jpg">\n<link rel="stylesheet" href="sytle.css">', [
    ['missing-file', 1, say.missingFile('img/cat.jpg', null, 'img/cat.png')],
    ['missing-file', 2, say.missingFile('sytle.css', null, 'style.css')],
  ]],
];

// Pages that are right, though a simpler reading of them finds mistakes.
const correctTrickyPages = [
  ['HTML inside SVG\'s foreignObject', '<svg><foreignObject width="100" height="50"><p>글<br>줄</p><img src="img/cat.png"></foreignObject></svg>'],
  ['HTML inside MathML\'s annotation-xml', '<math><annotation-xml encoding="text/html"><p>a<br>b</p></annotation-xml></math>'],
  ['"<!-->" and "<!--->" are whole comments', '<!-->\n<p>a</p>\n<!--->'],
  ['the page\'s own attributes, events, accessibility, custom elements and SVG\'s attributes', '<div data-x="1" aria-label="a" role="button" onclick="go()" hidden tabindex="0" popover>x</div>\n<cookie-box flavor="x"></cookie-box>\n<svg viewBox="0 0 1 1" fill="red" xmlns:xlink="http://www.w3.org/1999/xlink"><circle r="1" stroke-width="2"/><linearGradient id="g"/></svg>'],
  ['a paragraph a block ends without "</p>"', '<p>첫 문단\n<div>상자</div>\n<p>둘째\n<ul><li>하나</ul>'],
  ['linked data and obsolete elements\' own attributes', '<meta property="og:title" content="쿠키 게임">\n<marquee behavior="alternate" scrollamount="5">흐르는 글</marquee>'],
  ['obsolete but known names', '<center><font color="red">옛날</font></center>\n<table border="1" bgcolor="#fff"><tr><td>x</table>\n<marquee>흐르는 글</marquee>'],
];

test('pages that a simpler reading gets wrong give nothing', () => {
  for (const [what, html] of correctTrickyPages) assert.deepEqual(brief(check(html)), [], what);
});

test('each kind of mistake is found on its line, with its message', () => {
  for (const [what, html, expected] of mistakes) assert.deepEqual(brief(check(html)), expected, what);
});

test('a finding covers what it names, on the editor\'s lines and columns', () => {
  const html = '<p>\n  <h1>쿠키</h2>\n<img src="nope.png">';
  const [mismatch, missing] = check(html);
  assert.deepEqual(
    { line: mismatch.line, column: mismatch.column, endLine: mismatch.endLine, endColumn: mismatch.endColumn },
    { line: 2, column: 9, endLine: 2, endColumn: 14 },
    'the end tag "</h2>"',
  );
  assert.deepEqual(
    { line: missing.line, column: missing.column, endLine: missing.endLine, endColumn: missing.endColumn },
    { line: 3, column: 11, endLine: 3, endColumn: 19 },
    'the value "nope.png"',
  );
  const [, unclosed] = check('<main>\n  <div id="a">');
  assert.deepEqual([unclosed.line, unclosed.column, unclosed.endColumn], [2, 3, 7], 'the start of "<div"');
});

const correctPages = [
  [
    'optional end tags',
    `<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>쿠키 게임</title>
<body>
<p>첫 문단
<p>둘째 문단
<ul><li>하나<li>둘</ul>
<dl><dt>용어<dd>뜻</dl>
<table><caption>점수<thead><tr><th>이름<th>점수<tbody><tr><td>민지<td>10<tr><td>준호<td>8</table>
<select><optgroup label="과일"><option>사과<option selected>배</select>
<ruby>漢<rp>(<rt>한<rp>)</ruby>
</body>
</html>`,
  ],
  ['no html, head or body written, and their end tags alone', '<title>x</title>\n<h1>안녕</h1>\n</body>\n</html>'],
  ['void tags, written both ways', '<br><br/><br />\n<img src="img/cat.png" alt="고양이"/><input type="text" disabled>\n<hr/><meta charset="utf-8"/><link rel="stylesheet" href="style.css" />'],
  ['custom elements', '<cookie-counter start="3"><score-board></score-board></cookie-counter>'],
  [
    'inline SVG, with self-closing shapes',
    '<svg viewBox="0 0 10 10" xmlns="http://www.w3.org/2000/svg">\n  <circle cx="5" cy="5" r="4"/>\n  <path d="M0 0L10 10" />\n  <g><rect width="1" height="1"></rect></g>\n  <use href="#icon"/>\n</svg>\n<math><mi>x</mi><mo>=</mo><mn>1</mn><mspace/></math>',
  ],
  ['templates', '<template id="card"><div class="card"><p id="title"></p></div></template>\n<div id="cards"></div>'],
  [
    'scripts and styles holding "<" and "</"',
    '<script>\nif (a < b && c <d) document.write("<p>" + "</div>" + "</h2>");\nconst html = `<img src="x.png"></img>`;\n</script>\n<style>\nbody > p::after { content: "</span>"; }\n</style>\n<textarea><b></i></textarea>',
  ],
  ['comments', '<!-- <div> 아직 </h2> -->\n<p>a</p><!---->\n<!-- 여러 줄\n  메모 -->'],
  ['Korean text and entities', '<p>점수: 10 &lt; 20 &amp;&amp; 30 &gt; 5 &nbsp;&copy; 2024 — 안녕 &#128512;</p>\n<p title="&quot;쿠키&quot;">쿠키</p>'],
  [
    'links that are not project files, or are there',
    '<a href="#top">위로</a><a href="https://example.com/x.png">x</a><a href="mailto:a@b.c">메일</a>\n<img src="data:image/png;base64,AAAA"><a href="//cdn.example.com/a.js">a</a>\n<a href="pages/about.html?x=1#part">소개</a><a href="./img/cat.png">고양이</a><a href="/style.css">css</a>\n<a href="">빈</a><a href="javascript:void(0)">x</a><a href="pages/">폴더</a>',
  ],
  ['attributes without values, unquoted values, and odd spacing', '<input type=checkbox checked disabled>\n<p class = "a"  id=b >x</p >\n<button onclick="if (a > b) go()">버튼</button>'],
  ['a script with src and nothing inside but spaces', '<script src="game.js">\n</script>\n<script type="module" src="game.js"></script>'],
];

test('correct pages give nothing', () => {
  for (const [what, html] of correctPages) assert.deepEqual(brief(check(html)), [], what);
});

test('links: resolved from the page\'s folder; a base href leaves them alone; no paths, no link checks', () => {
  assert.deepEqual(brief(check('<img src="../img/cat.png"><a href="../index.html">홈</a><img src="cat.png">', 'pages/about.html')), [
    ['missing-file', 1, say.missingFile('pages/cat.png', null)],
  ]);
  assert.deepEqual(check('<base href="https://example.com/"><img src="nope.png">'), []);
  assert.deepEqual(checkHtml('<img src="nope.png">'), [], 'without the project paths');
  const resolved = [
    ['a%20b.png', 'index.html', 'a b.png'],
    ['img\\cat.png', 'index.html', 'img/cat.png'],
    ['&lt;i&gt;.png', 'index.html', '<i>.png'],
    ['/img/cat.png', 'pages/about.html', 'img/cat.png'],
    [' x.png ', 'index.html', 'x.png'],
    ['../../x.png', 'pages/about.html', null],
    ['C:\\Users\\x.png', 'index.html', null],
    ['#a', 'index.html', null],
    ['?v=2', 'index.html', null],
    ['%zz.png', 'index.html', '%zz.png'],
  ];
  for (const [value, page, path] of resolved) assert.equal(linkedProjectPath(value, page), path, value);
});
