import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ABSOLUTE_PATH_HINT, findAbsolutePaths, formatRuntimeError } from '../src/base/console-format.js';

test('formatRuntimeError: file in brackets when known, line number or its absence, message on a second line', () => {
  const cases = [
    [['boom', 12, 'script.js'], '[script.js] 12번째 줄\n❌ boom'],
    // the project's own path, without the preview's query, decoded
    [['boom', 3, 'index.html?t=1700000000000'], '[index.html] 3번째 줄\n❌ boom'],
    [['boom', 4, 'game.js', ['index.html', 'js/game.js']], '[js/game.js] 4번째 줄\n❌ boom'],
    [['boom', 5, '%EA%B2%8C%EC%9E%84.js?v=2#top', ['게임.js']], '[게임.js] 5번째 줄\n❌ boom'],
    [['boom', 6, 'jquery.min.js', ['index.html']], '[jquery.min.js] 6번째 줄\n❌ boom'],
    [['boom', 0, 'script.js'], '[script.js] 줄 번호 없음\n❌ boom'],
    [['boom', undefined, ''], '줄 번호 없음\n❌ boom'],
    [['boom', 7, ''], '7번째 줄\n❌ boom'],
  ];
  for (const [args, expected] of cases) {
    assert.equal(formatRuntimeError(...args), expected, `formatRuntimeError(${JSON.stringify(args)})`);
  }
});

test('findAbsolutePaths: drive paths and file URLs are flagged, other addresses are not', () => {
  const cases = [
    ['<img src="C:\\Users\\pupil\\cat.png">', true],
    ['<img src="c:\\temp">', true],
    ['D:\\ folder with a space first', true],
    ['<img src="file:///home/pupil/cat.png">', true],
    ['url(file:///C:/pics/a.png)', true],
    // a word ending in a colon followed by a line-feed escape looks like a drive path
    ['alert("a:\\nb")', true],
    ['<img src="/Users/pupil/cat.png">', false],
    ['<a href="https://example.com/a/b">', false],
    ['<a href="http://localhost:3000/index.html">', false],
    // the first character after the backslash must be ASCII
    ['C:\\사진\\cat.png', false],
    ['<a href="file:///">', false],
    ['file:/// not a path', false],
    ['1:\\numbers are no drive letter', false],
    ['C:/Users/pupil uses forward slashes', false],
  ];
  for (const [text, flagged] of cases) {
    const findings = findAbsolutePaths(new Map([['page.html', text]]));
    assert.equal(findings.length, flagged ? 1 : 0, `${JSON.stringify(text)} should ${flagged ? '' : 'not '}be flagged`);
  }
});

test('findAbsolutePaths: one finding per matching text file in map order, Blobs skipped', () => {
  const files = new Map([
    ['index.html', '<h1>fine</h1>'],
    ['b.css', 'body { background: url(file:///x.png) }'],
    ['photo.png', new Blob(['C:\\Users\\inside the bytes'])],
    ['a.js', 'fetch("C:\\\\data.json")'],
  ]);
  assert.deepEqual(findAbsolutePaths(files), [
    { id: 'absolute-path', file: 'b.css', type: 'error', message: `b.css${ABSOLUTE_PATH_HINT}` },
    { id: 'absolute-path', file: 'a.js', type: 'error', message: `a.js${ABSOLUTE_PATH_HINT}` },
  ]);
  assert.equal(
    ABSOLUTE_PATH_HINT,
    ' 파일에 컴퓨터 내부 주소가 있습니다. 로컬 서버에서는 이 주소의 파일을 불러오지 못할 수 있습니다.',
  );
});
