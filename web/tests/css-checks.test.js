import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkCss, checkDeclarations } from '../src/base/css-checks.js';
import { messages } from '../src/base/messages.js';

// [snippet, [kind, the text the finding covers, message]...]
const mistakes = [
  ['h1 { colr: tomato; }', [['unknown-property', 'colr', "'colr'는 CSS 속성이 아니에요. 혹시 'color'인가요?"]]],
  ['p { backgroud-color: red; }', [['unknown-property', 'backgroud-color', "'backgroud-color'는 CSS 속성이 아니에요. 혹시 'background-color'인가요?"]]],
  ['p { zzqqxx: 1; }', [['unknown-property', 'zzqqxx', "'zzqqxx'는 CSS 속성이 아니에요. 속성 이름의 철자를 확인해 보세요."]]],
  ['body {\n  background: yellow\n  color: red;\n}', [['missing-semicolon', 'background: yellow', "'background' 값 끝에 ';'가 빠져서 다음 줄까지 값이 이어졌어요."]]],
  ['body { color red; }', [['missing-colon', 'color red', "'color' 뒤에 ':'가 빠졌어요. 예: color: red;"]]],
  ['h1 { color: red;\n\np { margin: 0; }', [['unclosed-block', 'h1 {', "'h1'의 { 를 닫는 } 가 없어요."]]],
  ['h1 { color: red; } }', [['stray-close-brace', '}', '여는 { 없이 닫는 } 가 있어요.']]],
  ['h1\n  color: red;\n}', [['missing-open-brace', 'h1', "'h1' 뒤에 여는 { 가 빠졌어요."]]],
  ['p { color: reed; }', [['unknown-color', 'reed', "'reed'라는 색 이름은 없어요. 혹시 'red'인가요?"]]],
  ['p { background-color: bleu !important; }', [['unknown-color', 'bleu', "'bleu'라는 색 이름은 없어요. 혹시 'blue'인가요?"]]],
  ['div { width: 100; }', [['missing-unit', '100', "'width: 100'에 단위가 없어요. 예: 100px"]]],
  ['div { margin: 0 20 10px; }', [['missing-unit', '20', "'margin: 20'에 단위가 없어요. 예: 20px"]]],
  ['/* 제목\nh1 { color: red; }', [['unclosed-comment', '/*', "주석 '/*'가 닫히지 않았어요. 주석 끝에 '*/'를 써 주세요."]]],
  ['/* 제목\nh1 { color: red; }\n/* 끝 */', [['unclosed-comment', '/*', messages.cssCommentRunsOn]]],
  // misspelled values, at-rules, descriptors, and a ';' missing on one line
  ['div { display: flexx; }', [['unknown-value', 'flexx', messages.cssUnknownValue('display', 'flexx', 'flex')]]],
  ['p { text-align: centre; }', [['unknown-value', 'centre', messages.cssUnknownValue('text-align', 'centre', 'center')]]],
  ['div { position: absolut; float: rigth; }', [
    ['unknown-value', 'absolut', messages.cssUnknownValue('position', 'absolut', 'absolute')],
    ['unknown-value', 'rigth', messages.cssUnknownValue('float', 'rigth', 'right')],
  ]],
  ['.row { flex-direction: colum; justify-content: space-betwen; align-items: centre; }', [
    ['unknown-value', 'colum', messages.cssUnknownValue('flex-direction', 'colum', 'column')],
    ['unknown-value', 'space-betwen', messages.cssUnknownValue('justify-content', 'space-betwen', 'space-between')],
    ['unknown-value', 'centre', messages.cssUnknownValue('align-items', 'centre', 'center')],
  ]],
  ['b { font-weight: bol; visibility: hiden; overflow: hiden; cursor: poiner; box-sizing: border-bx; }', [
    ['unknown-value', 'bol', messages.cssUnknownValue('font-weight', 'bol', 'bold')],
    ['unknown-value', 'hiden', messages.cssUnknownValue('visibility', 'hiden', 'hidden')],
    ['unknown-value', 'hiden', messages.cssUnknownValue('overflow', 'hiden', 'hidden')],
    ['unknown-value', 'poiner', messages.cssUnknownValue('cursor', 'poiner', 'pointer')],
    ['unknown-value', 'border-bx', messages.cssUnknownValue('box-sizing', 'border-bx', 'border-box')],
  ]],
  ['div { border: 1px solid rde; }', [['unknown-value', 'rde', messages.cssUnknownValue('border', 'rde', 'red')]]],
  ['@meida screen {\n  p { color: red; }\n}', [['unknown-at-rule', '@meida', messages.cssUnknownAtRule('@meida', '@media')]]],
  ['@keyfarmes spin { from { opacity: 0; } }', [['unknown-at-rule', '@keyfarmes', messages.cssUnknownAtRule('@keyfarmes', '@keyframes')]]],
  ['@font-face { font-famly: "나눔"; }', [['unknown-property', 'font-famly', messages.cssUnknownDescriptor('font-famly', '@font-face', 'font-family')]]],
  ['p { color: red background: blue; }', [['missing-semicolon', 'color: red', messages.cssMissingSemicolonBefore('color', 'background')]]],
  ['div { width: 50 }', [['missing-unit', '50', "'width: 50'에 단위가 없어요. 예: 50px"]]],
  // a long piece is quoted by its start only
  [`.a { ${'x'.repeat(60)} }`, [['missing-colon', 'x'.repeat(60), messages.cssMissingColon(`${'x'.repeat(40)}…`)]]],
];

for (const [css, expected] of mistakes) {
  test(`checkCss: ${JSON.stringify(css)}`, () => {
    const found = checkCss(css).map(({ kind, start, end, message }) => [kind, css.slice(start, end), message]);
    assert.deepEqual(found, expected);
  });
}

// Correct style sheets: nothing to say.
const correct = [
  'h1 { color: tomato; }',
  ':root { --main-color: #f00; }\nh1 { color: var(--main-color); }',
  '@media (max-width: 600px) {\n  h1 { font-size: 20px; }\n}',
  '@keyframes spin { from { transform: rotate(0deg); } to { transform: rotate(360deg); } }',
  '@import url("a.css");\n@charset "utf-8";',
  '@font-face { font-family: "나눔"; src: url("font.woff2"); }',
  'a::before { content: "{ ; : }"; }',
  '/* { not a block } */ p { margin: 0; line-height: 1.5; z-index: 2; opacity: 0.5; flex: 1; font-weight: 700; }',
  'div { width: calc(100% - 20px); margin: 0 auto; padding: 1em 2rem; transition: all 0.3s; }',
  'p { color: currentColor; background-color: transparent; border-color: RebeccaPurple; }',
  'div { -webkit-user-select: none; display: grid; grid-template-columns: repeat(3, 1fr); }',
  '.box{color:red}',
  'h1 { color: red }\n',
  // what a simpler reading takes for mistakes
  'div { width: calc(100% / 3); height: min(50vh, 300px); margin: max(1rem, 2%) clamp(1rem, 2.5vw, 2rem); padding: var(--gap, 8); }',
  '.logo { background: url(data:image/png;base64,iVBORw0KGgo=) no-repeat; }',
  '<!--\nh1 { color: red; }\n-->',
  '@font-feature-values Font One { @styleset { nice-style: 12; } }',
  'p { -khtml-user-select: none; -webkit-box-orient: vertical; display: -webkit-box; }',
  'button { color: ButtonText; background-color: Canvas; border-color: GrayText; }',
  '@page { size: A4; margin: 1cm; @top-center { content: "제목"; } }',
  '@font-face { font-family: "나눔"; font-display: swap; unicode-range: U+AC00-D7A3; src: url(a.woff2) format("woff2"); }',
  "@property --x { syntax: '<length>'; inherits: false; initial-value: 0px; }",
  'h1 { text-align: center; display: flex; justify-content: space-between; align-items: center; cursor: pointer; font-weight: bold; position: sticky; }',
  'div { border: 1px solid #ccc; box-shadow: 0 2px 4px rgba(0,0,0,.2); transform: translateX(10px) rotate(3deg); }',
  '.grid { grid-template-columns: [full-start] 1fr [full-end]; grid-area: 1 / 2 / 3 / 4; }',
  '@import url(https://fonts.example/css?family=Nanum+Gothic);\n@layer base, components;',
  'body { font: 16px/1.5 "Nanum Gothic", sans-serif; background: #fff url("bg.png") no-repeat center / cover; animation: spin 2s linear infinite; list-style: none; }',
  'a:hover { color: red } a { text-decoration: none !important; display: INLINE-block; }',
];

for (const css of correct) {
  test(`checkCss says nothing: ${JSON.stringify(css)}`, () => {
    assert.deepEqual(checkCss(css), []);
  });
}

test('checkDeclarations reads a style attribute', () => {
  const style = 'colr: red; width: 50';
  assert.deepEqual(
    checkDeclarations(style).map(({ kind, start, end }) => [kind, style.slice(start, end)]),
    [['unknown-property', 'colr'], ['missing-unit', '50']],
  );
  assert.deepEqual(checkDeclarations('color: red; margin: 0'), []);
});
