import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkCss, checkDeclarations } from '../src/base/css-checks.js';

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
