// Pages of every shape a pupil writes, each throwing an error on a known line, for the place
// tests of both roads (preview-places.test.js): the console names the pupil's own file and
// line (never the preview's address or query), opening the place shows that line, and a page with a doctype
// keeps its standards mode.

import { messages } from './views.js';

const lines = (...rows) => rows.join('\n');
// A place as the console writes it.
export const placeText = ([file, line]) => `[${file}] ${messages.lineNumber(line)}`;

export const placeProject = {
  // a few tags, no html, head or doctype
  'index.html': lines('<h1>쿠키 게임</h1>', '<p>안녕</p>', '<script>', 'firstPage();', '</script>'),
  'lang.html': lines('<html lang="ko"><body>', '<h1>제목</h1>', '<script src="js/game.js"></script>', '<script>', 'langPage();', '</script>', '</body></html>'),
  'doctype.html': lines('<!DOCTYPE html>', '<p>글</p>', '<script>', 'console.log("mode " + document.compatMode);', 'doctypePage();', '</script>'),
  'full.html': lines('<!doctype html>', '<html lang="ko">', '<head>', '<meta charset="utf-8">', '<title>페이지</title>', '<script>headPage();</script>', '</head>', '<body></body>', '</html>'),
  'old.htm': lines('<html>', '<head>', '<title>옛 페이지</title>', '</head>', '<body>', '<script>', 'htmPage();', '</script>', '</body>', '</html>'),
  'LOUD.HTML': lines('<HTML><HEAD><TITLE>큰 글자</TITLE></HEAD>', '<BODY>', '<SCRIPT>loudPage();</SCRIPT>', '</BODY></HTML>'),
  'sub/page.html': lines('<!doctype html>', '<p>안쪽</p>', '<script>', '', 'subPage();', '</script>'),
  // the same name as the page at the top, one folder down
  'sub/index.html': lines('<p>안쪽 첫 페이지</p>', '<script>', 'subIndexPage();', '</script>'),
  'js/game.js': lines('// 게임', 'gameScript();'),
};

// [page the frame shows, places ([file, line]) its errors give, other entries the page logs]
export const placeCases = [
  ['index.html', [['index.html', 4]]],
  ['lang.html', [['js/game.js', 2], ['lang.html', 5]]],
  ['doctype.html', [['doctype.html', 5]], ['📢 mode CSS1Compat']],
  ['full.html', [['full.html', 6]]],
  ['old.htm', [['old.htm', 7]]],
  ['LOUD.HTML', [['LOUD.HTML', 3]]],
  ['sub/page.html', [['sub/page.html', 5]]],
  ['sub/index.html', [['sub/index.html', 3]]],
];

// Runs in the page: the preview frame goes to `page` of the project, as a link would take it.
export function showPage(page) {
  const frame = document.getElementById('preview-frame');
  frame.contentWindow.location.href = new URL(page, frame.src).href;
  return true;
}

// Runs in the page: the first lines of the console's error entries and its log lines.
export function consoleLines() {
  return [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText.split('\n')[0]);
}

// Runs in the page: opens the newest place button that reads `place`.
export function openPlace(place) {
  const buttons = [...document.querySelectorAll('#console-logs button.log-place')].filter((button) => button.textContent === place);
  buttons.at(-1).click();
  return buttons.length;
}

// Runs in the page: the file in the editor and the line of its cursor, once `name` is shown.
export function editorPlace(name) {
  const editor = window.monaco?.editor.getEditors()[0];
  const shown = document.getElementById('active-tab-name').textContent;
  return shown === name && editor?.getModel() && { name: shown, line: editor.getPosition().lineNumber };
}
