// The virtual server's request table, shared by both transports: the service worker in
// Chromium (preview-virtual-server.test.js) and the desktop host's scheme handler
// (preview-desktop.test.js). Each transport opens `projectFiles` as a project, runs
// `fetchVirtualFiles` in the preview frame (with each path made absolute under the preview's
// folder) and checks every answer with `checkAnswer`.

export const PNG_BYTES = Uint8Array.from([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 255, 0, 128]);
export const WEBP_BYTES = Uint8Array.from([82, 73, 70, 70, 4, 0, 0, 0, 87, 69, 66, 80, 0, 255]);

// index.html fetches a JSON file of the project, shows it and logs it, as a pupil's page would.
export const INDEX_HTML =
  '<!doctype html><html lang="ko"><head><title>root</title></head><body><p id="out">...</p>' +
  '<script>fetch("data.json").then((r) => r.json()).then((d) => { document.getElementById("out").textContent = "n=" + d.n; console.log("loaded", d); });</script>' +
  '<script src="script.js"></script></body></html>';

export const projectFiles = {
  'index.html': INDEX_HTML,
  'sub/index.html': '<p>sub page</p>',
  'attrs.html': '<html lang="ko"><head data-x="1"><title>a</title></head></html>',
  'caps.html': '<HTML><HEAD><TITLE>c</TITLE></HEAD></HTML>',
  'bare-html.html': '<html>\n<body>only an html tag</body></html>',
  'doctype.html': '<!DOCTYPE html>\n<p>standards mode</p>',
  'page.htm': '<html><head><title>htm</title></head></html>',
  'LOUD.HTML': '<html><head><title>loud</title></head></html>',
  '내 파일 이름.txt': '안녕하세요',
  'nul.txt': 'before\u0000after',
  'style.css': 'h1 { color: red; }',
  'script.js': 'document.title = "v1";',
  'data.json': '{"n": 42}',
  'photo.png': PNG_BYTES,
  'pic.webp': WEBP_BYTES,
};

const HTML = 'text/html; charset=utf-8';
const TEXT = 'text/plain; charset=utf-8';

// body: the expected text, where "{INSERT}" stands for the bridge scripts; bytes: the
// expected body bytes. A case without status expects the request to fail as a network error.
export const requestCases = [
  { name: 'the root serves index.html after its head tag', path: 'virtual-server/', status: 200, type: HTML,
    body: INDEX_HTML.replace('<head>', '<head>{INSERT}') },
  { name: 'a query has no influence', path: 'virtual-server/index.html?t=1700000000000', status: 200, type: HTML,
    body: INDEX_HTML.replace('<head>', '<head>{INSERT}') },
  { name: 'a subfolder ending in "/" serves its index.html, insert in front and no line added', path: 'virtual-server/sub/',
    status: 200, type: HTML, body: '{INSERT}<p>sub page</p>' },
  { name: 'head and html with attributes: after the head tag', path: 'virtual-server/attrs.html',
    status: 200, type: HTML, body: '<html lang="ko"><head data-x="1">{INSERT}<title>a</title></head></html>' },
  { name: 'tags in capitals are left as written', path: 'virtual-server/caps.html', status: 200,
    type: HTML, body: '<HTML><HEAD>{INSERT}<TITLE>c</TITLE></HEAD></HTML>' },
  { name: 'a bare html tag without head: at the end of its line', path: 'virtual-server/bare-html.html',
    status: 200, type: HTML, body: '<html>{INSERT}\n<body>only an html tag</body></html>' },
  { name: 'a doctype without html or head: after the doctype', path: 'virtual-server/doctype.html',
    status: 200, type: HTML, body: '<!DOCTYPE html>{INSERT}\n<p>standards mode</p>' },
  { name: '.htm gets the insert and the HTML type', path: 'virtual-server/page.htm', status: 200, type: HTML,
    body: '<html><head>{INSERT}<title>htm</title></head></html>' },
  { name: '.HTML in capitals gets the insert and the HTML type', path: 'virtual-server/LOUD.HTML', status: 200,
    type: HTML, body: '<html><head>{INSERT}<title>loud</title></head></html>' },
  { name: 'spaces and Korean letters, percent-encoded', path: `virtual-server/${encodeURIComponent('내 파일 이름.txt')}`,
    status: 200, type: TEXT, body: '안녕하세요' },
  { name: 'a text with a NUL character keeps what follows it', path: 'virtual-server/nul.txt', status: 200,
    type: TEXT, body: 'before\u0000after' },
  { name: 'a style sheet', path: 'virtual-server/style.css', status: 200, type: 'text/css; charset=utf-8',
    body: 'h1 { color: red; }' },
  { name: 'a JSON file', path: 'virtual-server/data.json', status: 200, type: 'application/json; charset=utf-8',
    body: '{"n": 42}' },
  { name: 'an image held as a Blob is served with its bytes', path: 'virtual-server/photo.png', status: 200,
    type: 'image/png', bytes: PNG_BYTES },
  { name: 'webp is labelled octet-stream', path: 'virtual-server/pic.webp', status: 200,
    type: 'application/octet-stream', bytes: WEBP_BYTES },
  { name: 'a missing file: 404 with its decoded path', path: `virtual-server/${encodeURIComponent('없는 파일.js')}`,
    status: 404, type: TEXT, body: '파일을 찾을 수 없습니다: 없는 파일.js' },
  { name: 'a malformed escape fails as a network error', path: 'virtual-server/bad%E0%A4%A.txt' },
];

// Runs in a page of the preview's origin (the preview frame): fetches each address and reports
// status, headers and body (as base64) or the network error. Plain function source, so either
// transport can evaluate it (a frame's evaluate in Chromium, an async script over WebDriver
// in the window's frame).
export async function fetchVirtualFiles(paths) {
  const results = [];
  for (const path of paths) {
    try {
      const response = await fetch(path);
      const bytes = new Uint8Array(await response.arrayBuffer());
      let binary = '';
      for (const byte of bytes) binary += String.fromCharCode(byte);
      results.push({
        status: response.status,
        type: response.headers.get('content-type'),
        cacheControl: response.headers.get('cache-control'),
        pragma: response.headers.get('pragma'),
        expires: response.headers.get('expires'),
        base64: btoa(binary),
      });
    } catch (error) {
      results.push({ networkError: String(error) });
    }
  }
  return results;
}

const INSERT_PATTERN =
  /<script id="tolami-console-bridge">[^]*?<\/script><script id="tolami-hot-css-bridge">[^]*?<\/script><script id="tolami-pick-bridge">[^]*?<\/script><script id="tolami-quiet-dialogs-bridge">[^]*?<\/script>/;

export function checkAnswer(assert, testCase, answer) {
  const label = `${testCase.name} (${testCase.path})`;
  if (testCase.status === undefined) {
    assert.ok(answer.networkError, `${label}: expected a network error, got status ${answer.status}`);
    return;
  }
  assert.equal(answer.status, testCase.status, `${label}: status`);
  assert.equal(answer.type, testCase.type, `${label}: content type`);
  if (testCase.status === 200) {
    assert.deepEqual(
      [answer.cacheControl, answer.pragma, answer.expires],
      ['no-cache, no-store, must-revalidate', 'no-cache', '0'],
      `${label}: caching is forbidden`,
    );
  }
  const bytes = Buffer.from(answer.base64, 'base64');
  if (testCase.bytes) {
    assert.deepEqual([...bytes], [...testCase.bytes], `${label}: body bytes`);
    return;
  }
  const body = bytes.toString('utf8');
  assert.equal(body.replace(INSERT_PATTERN, '{INSERT}'), testCase.body, `${label}: body`);
}
