// A project whose HTML holds a pupil's common mistakes, shared by the HTML-check tests of
// both roads (html-checks.test.js in Chromium, html-checks-desktop.test.js in the window):
// what the console shows at each load of the preview and what the editor marks.
import { PNG_BYTES } from './preview-cases.js';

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
  mismatched: '<h1> 태그를 </h2> 태그로 닫았어요. 여는 태그와 이름이 같은 </h1> 태그로 닫아 보세요.',
  voidEnd: '<img> 태그는 닫는 태그가 필요 없어요. </img> 태그를 지워 보세요.',
  unclosed: '<div> 태그가 닫히지 않았어요. 내용이 끝나는 곳에 </div> 태그를 써 보세요.',
  duplicateId: "id 'score' 값은 8번째 줄에서 이미 썼어요. 한 파일에서 같은 id는 한 번만 쓸 수 있으니 다른 이름으로 바꿔 보세요.",
  scriptWithCode:
    'src 속성이 있는 <script> 태그 안의 코드는 실행되지 않아요. 이 코드는 src가 없는 다른 <script> 태그 안으로 옮겨 보세요.',
  missingFile: "'Cookie.png' 파일을 찾을 수 없어요.\n'cookie.png' 파일은 있어요. 대소문자를 똑같이 써야 해요.",
  brEnd: '<br> 태그는 닫는 태그가 필요 없어요. </br> 태그를 지워 보세요.',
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
      ? ['log-item check missing-file', `[index.html] ${line}번째 줄\n📁 ${message}`]
      : ['log-item check', `[index.html] ${line}번째 줄\n💡 ${message}`],
  ),
  ...Array.from({ length: 20 }, (_, index) => ['log-item check', `[many.html] ${index + 2}번째 줄\n💡 ${say.brEnd}`]),
  ['log-item check', '[many.html] 살펴볼 곳이 3개 더 있어요. 편집기의 물결 밑줄에서 확인해 보세요.'],
];

// Typed at the end of index.html in the editor, and the mark it gets on line 13.
export const typedMistake = { text: '\n<p>end</span>', marker: [13, 7, 14, '</span> 닫는 태그와 짝이 되는 여는 태그가 없어요. 위쪽에 <span> 태그를 쓰거나 이 닫는 태그를 지워 보세요.'] };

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
