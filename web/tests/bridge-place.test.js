// Where the preview's bridges go into a page: after its opening (doctype, <html>, <head>,
// with or without attributes), at the end of that line when the rest of it is blank, so that
// the page keeps its mode, its tags' attributes, and every line and column of its code.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bridgeInsertOffset } from '../src/base/bridge-place.js';

// [what, the page with "|" where the insert goes]
const cases = [
  ['a full page: after <head>', '<!doctype html>\n<html lang="ko">\n<head>|\n<meta charset="utf-8">'],
  ['a head with attributes', '<html><head data-x="1">|<title>a</title></head></html>'],
  ['capitals', '<!DOCTYPE HTML><HTML><HEAD>|<TITLE>c</TITLE>'],
  ['a doctype and a body only: after the doctype', '<!doctype html>|\n<body>\n<p>안녕</p>'],
  ['html with a language, no head', '<html lang="ko">|<body>\n<h1>제목</h1>'],
  ['a bare html and a body', '<html>|\n<body>only an html tag</body></html>'],
  ['a few tags: in front', '|<h1>쿠키</h1>\n<script>go()</script>'],
  ['text first: in front', '|안녕하세요'],
  ['an empty page', '|'],
  ['spaces at the end of the opening line stay before it', '<!doctype html>  |\n<p>x</p>'],
  ['code on the opening line: right after the tag', '<head>|<script>go()</script>'],
  ['comments and blank lines between the tags', '<!-- 내 페이지 -->\n<!DOCTYPE html>\n\n<html>\n<!-- 머리 -->\n<head>|\n'],
  ['a byte order mark before the doctype', '\ufeff<!doctype html>|\n<p>x</p>'],
  ['a comment never closed: in front of it', '<!doctype html>|<!-- 메모\n<p>x</p>'],
  ['a head tag without ">" ends where the browser ends it', '<html><head\n<title>|x</title>'],
  ['a head tag cut off at the end: in front of it', '<html>|<head lang="ko"'],
  ['a long comment before the head', `<!doctype html><!-- ${'긴 메모 '.repeat(2000)} --><head>|<p>x</p>`],
  ['"<head>" later in the text does not count', '|<p>the <head> tag</p>'],
];

test('the bridges go after the page\'s opening', () => {
  for (const [what, marked] of cases) {
    const at = marked.indexOf('|');
    const html = marked.slice(0, at) + marked.slice(at + 1);
    assert.equal(bridgeInsertOffset(html), at, `${what}: ${JSON.stringify(marked.slice(Math.max(0, at - 30), at + 10))}`);
  }
});
