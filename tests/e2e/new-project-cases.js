// Shared by the new-project test (both roads) and the kept road's tests: each example with a
// check, run in the preview frame's document, that its page has run (each returns true once
// it has), and the ZIP files a teacher might hand out.
import { buildZip, cp949Bytes } from '../../web/tests/fixtures/zip-builder.js';
import { starterProjects } from '../../web/src/base/starter-projects.js';
import { messages } from '../../web/src/base/messages.js';

export { starterProjects, messages };

// id -> a function for the preview's document: true once the example's page has run.
export const startedChecks = {
  blank: () => document.querySelector('h1')?.textContent === '안녕하세요!',
  'about-me': () => document.querySelector('.name')?.textContent === '홍길동',
  album: () => {
    const images = [...document.querySelectorAll('.album img')];
    // WebKit gives an SVG's drawn size as its natural size: loaded is all that counts.
    return images.length === 3 && images.every((image) => image.complete && image.naturalWidth > 0);
  },
  quiz: () => document.querySelectorAll('#choices button').length === 3 && document.getElementById('question').textContent.startsWith('1번.'),
  'canvas-game': () => {
    const canvas = document.getElementById('game');
    // The player, drawn by the loop, at (40, 40) in yellow.
    const [red, green, blue, alpha] = canvas.getContext('2d').getImageData(50, 50, 1, 1).data;
    return red > 200 && green > 150 && blue < 100 && alpha === 255;
  },
};

// The console entries that would say something is wrong: errors, the page's own checks,
// missing files.
export const troubleEntries = () =>
  [...document.querySelectorAll('#console-logs .log-item')]
    .filter((item) => !/\blog\b/.test(item.className) || /\b(error|check|missing-file|warn)\b/.test(item.className))
    .map((item) => `${item.className}: ${item.textContent}`);

const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2, 254, 255]);

// A teacher's hand-out: one top folder, which becomes the project's folder.
export const topFolderZip = {
  fileName: '3반 숙제.zip',
  bytes: buildZip([
    { name: '과제/', data: '' },
    { name: '과제/index.html', data: '<h1>과제</h1>\n<link rel="stylesheet" href="css/style.css">', deflate: true },
    { name: '과제/css/style.css', data: 'h1 { color: teal; }', deflate: true },
    { name: '과제/img/logo.png', data: png },
  ]),
  name: '과제',
  files: { 'index.html': '<h1>과제</h1>\n<link rel="stylesheet" href="css/style.css">', 'css/style.css': 'h1 { color: teal; }', 'img/logo.png': png },
};

// Made on Korean Windows: CP949 names without the UTF-8 flag.
export const cp949Zip = {
  fileName: 'homework.zip',
  bytes: buildZip([
    { name: cp949Bytes('숙제/index.html'), data: '<p>한글 이름</p>', utf8Flag: false },
    { name: cp949Bytes('숙제/그림/한글.png'), data: png, utf8Flag: false },
  ]),
  name: '숙제',
  files: { 'index.html': '<p>한글 이름</p>', '그림/한글.png': png },
};

// Entries the project's rules refuse beside ones they keep.
export const refusedZip = {
  fileName: 'mixed.zip',
  bytes: buildZip([
    { name: 'index.html', data: '<h1>ok</h1>' },
    { name: '../escape.html', data: 'x' },
    { name: '/etc/passwd.txt', data: 'x' },
    { name: 'C:/evil.js', data: 'x' },
    { name: '.env', data: 'SECRET=1' },
    { name: 'node_modules/a.js', data: 'x' },
    { name: 'run.sh', data: 'rm -rf /' },
    { name: 'js/app.js', data: 'console.log(1);' },
  ]),
  name: 'mixed',
  files: { 'index.html': '<h1>ok</h1>', 'js/app.js': 'console.log(1);' },
  refused: ['../escape.html', '/etc/passwd.txt', 'C:/evil.js', '.env', 'node_modules/a.js', 'run.sh'],
};

// Declares 1,000 bytes and unpacks to 30 MB.
export const bombZip = {
  fileName: 'bomb.zip',
  bytes: buildZip([{ name: 'index.html', data: new Uint8Array(30 * 1024 * 1024), deflate: true, declaredSize: 1000 }]),
};
