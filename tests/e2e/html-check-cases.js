// A project whose HTML holds a pupil's common mistakes, for the HTML-check tests of both roads
// (html-checks.test.js): what the console shows at each load of the preview and what the
// editor marks, in the page's own texts.
import { PNG_BYTES } from './preview-cases.js';
import { messages } from './views.js';

const { htmlChecks } = messages;

// Line numbers matter: each mistake is on its own line.
const INDEX = [
  '<!doctype html>',
  '<html><head><title>쿠키 게임</title>',
  '<link rel="stylesheet" href="style.css">',
  '</head><body>',
  '<h1>쿠키 게임</h2>',
  '<img src="cookie.png" alt="쿠키"></img>',
  '<div id="board">',
  '<p id="score">0</p>',
  '<p id="score">1</p>',
  '<script src="game.js">console.log("이 코드는 실행되지 않아요");</script>',
  '<img src="Cookie.png">',
  '</body></html>',
].join('\n');

// More mistakes than the console shows for one file.
const MANY = `<p>줄바꿈 연습</p>\n${'<br></br>\n'.repeat(23)}`;

export const checkProject = {
  'index.html': INDEX,
  'many.html': MANY,
  'about.html': '<!doctype html>\n<title>소개</title>\n<p>우리 게임<p>쿠키를 모아요\n<ul><li>하나<li>둘</ul>\n<br/><img src="cookie.png"/>\n',
  'style.css': 'h1 { color: tomato; }',
  'game.js': 'let score = 0;',
  'cookie.png': PNG_BYTES,
};

const say = {
  mismatched: htmlChecks.mismatchedEndTag('h1', 'h2'),
  voidEnd: htmlChecks.voidEndTag('img'),
  unclosed: htmlChecks.unclosedElement('div'),
  duplicateId: htmlChecks.duplicateId('score', 8),
  scriptWithCode: htmlChecks.scriptSourceWithCode,
  missingFile: htmlChecks.missingFile('Cookie.png', 'cookie.png'),
  brEnd: htmlChecks.voidEndTag('br'),
};

// The marks on index.html in the editor: [line, column, end column, message].
export const expectedMarkers = [
  [5, 10, 15, say.mismatched],
  [6, 32, 38, say.voidEnd],
  [7, 1, 5, say.unclosed],
  [9, 8, 13, say.duplicateId],
  [10, 23, 53, say.scriptWithCode],
  [11, 11, 21, say.missingFile],
];

// The console's entries for one load, in order: [class, visible text].
export const expectedEntries = [
  ...expectedMarkers.map(([line, , , message]) =>
    message === say.missingFile
      ? ['log-item check missing-file', `[index.html] ${messages.lineNumber(line)}\n📁 ${message}`]
      : ['log-item check', `[index.html] ${messages.lineNumber(line)}\n💡 ${message}`],
  ),
  ...Array.from({ length: 20 }, (_, index) => ['log-item check', `[many.html] ${messages.lineNumber(index + 2)}\n💡 ${say.brEnd}`]),
  ['log-item check', `[many.html] ${htmlChecks.more(3)}`],
];

// Typed at the end of index.html in the editor, and the mark it gets on line 13.
export const typedMistake = { text: '\n<p>end</span>', marker: [13, 7, 14, htmlChecks.strayEndTag('span')] };

// Runs in the page: the console's entries as [class, visible text] (earlier runs' dimming
// left out) and its rows, a run line as its text and an entry as "entry".
export function readCheckConsole() {
  const logs = document.getElementById('console-logs');
  return {
    entries: [...logs.querySelectorAll('.log-item')].map((item) => [item.className.replace(' earlier-run', ''), item.innerText]),
    rows: [...logs.children].map((item) => (item.classList.contains('log-run') ? 'run' : 'entry')),
  };
}

// Runs in the page: the marks on the model of `path` as [owner, line, column, end column,
// message] (every owner's, so that another's would show).
export function readMarkers(path) {
  const model = window.monaco.editor.getModels().find((each) => decodeURIComponent(each.uri.path) === `/${path}`);
  if (!model) return null;
  return window.monaco.editor
    .getModelMarkers({ resource: model.uri })
    .map((marker) => [marker.owner, marker.startLineNumber, marker.startColumn, marker.endColumn, marker.message]);
}

export const withOwner = (markers) => markers.map((marker) => ['tolami-html', ...marker]);
