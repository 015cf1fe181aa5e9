// Picking on a page with mistakes, for the picking tests of both roads (preview-pick.test.js).

// A page with a pupil's mistakes: "<h1>…</h2>" and a paragraph a table puts in front of
// itself. The browser's own tree decides which start tag wrote what was clicked.
export const BROKEN_INDEX = [
  '<!doctype html>',
  '<html lang="ko"><body>',
  '<h1>쿠키 게임</h2>',
  '<p class="after">설명</p>',
  '<img src="cookie.png" alt="쿠키" width="40" height="40">',
  '<button id="go">시작</button>',
  '<table><tr><td>1</td></tr><p class="fostered">표 밖으로</p></table>',
  '</body></html>',
].join('\n');

export const brokenPicks = [
  ['p.after', '<p class="after">'],
  ['img', '<img src="cookie.png" alt="쿠키" width="40" height="40">'],
  ['#go', '<button id="go">'],
  ['p.fostered', '<p class="fostered">'],
];
