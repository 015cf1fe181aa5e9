// A ZIP opened as a project: which entries become files and why the others do not, the one top
// folder, names in UTF-8 and in CP949, the limits against a ZIP bomb, and the new folder's
// name. The archives are real ones (written by tests/fixtures/zip-builder.js and read by the
// page's own ZIP library).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { messages } from '../src/base/messages.js';
import {
  decodeZipName,
  numberedFolderName,
  planZipEntries,
  projectFolderName,
  refusedEntriesText,
  zipLimitRefusal,
  zipLimits,
  zipPathRefusal,
} from '../src/base/zip-entries.js';
import { readZipProject } from '../src/base/zip-project.js';
import { buildZip, cp949Bytes } from './fixtures/zip-builder.js';

test('each entry path is refused for what it breaks, or kept', () => {
  const cases = [
    ['index.html', ''],
    ['css/style.css', ''],
    ['이미지/고양이.png', ''],
    ['my folder/a.js', ''],
    ['../evil.html', messages.zipEntryOutside],
    ['a/../../evil.html', messages.zipEntryOutside],
    ['/etc/passwd.txt', messages.zipEntryOutside],
    ['C:/Windows/win.txt', messages.zipEntryOutside],
    ['c:evil.html', messages.zipEntryOutside],
    ['a//b.html', messages.zipEntryBadName],
    ['a/ b.html', messages.zipEntryBadName],
    ['a\0b.html', messages.zipEntryBadName],
    ['./index.html', messages.zipEntryBlocked],
    ['.env', messages.zipEntryBlocked],
    ['node_modules/x/index.js', messages.zipEntryBlocked],
    ['Build/app.js', messages.zipEntryBlocked],
    ['run.sh', messages.zipEntryWrongType],
    ['README', messages.zipEntryWrongType],
    ['js', messages.zipEntryWrongType],
    ['css/png', messages.zipEntryWrongType],
    ['setup.exe', messages.zipEntryWrongType],
  ];
  for (const [path, reason] of cases) assert.equal(zipPathRefusal(path), reason, path);
});

const entry = (name, size = 10, extra = {}) => ({ name, dir: false, size, compressedSize: size, ...extra });

test('one top folder is taken off; two, or a file at the top, keep every path', () => {
  const cases = [
    [['숙제/index.html', '숙제/css/a.css', '숙제/'], '숙제', ['index.html', 'css/a.css']],
    [['a/index.html', 'b/index.html'], '', ['a/index.html', 'b/index.html']],
    [['index.html', 'css/a.css'], '', ['index.html', 'css/a.css']],
    // Tools' litter does not count as a second top folder, and is left out without a word.
    [['hw/index.html', '__MACOSX/hw/._index.html', 'hw/.DS_Store', 'hw/Thumbs.db'], 'hw', ['index.html']],
    // Windows tools that write "\" between folders.
    [['hw\\index.html', 'hw\\js\\a.js'], 'hw', ['index.html', 'js/a.js']],
  ];
  for (const [names, top, paths] of cases) {
    const plan = planZipEntries(names.map((name) => (name.endsWith('/') ? { ...entry(name, 0), dir: true } : entry(name))));
    assert.equal(plan.topFolder, top, names.join());
    assert.deepEqual(plan.files.map((file) => file.path), paths, names.join());
    assert.deepEqual(plan.refused, [], names.join());
  }
});

test('a name taken twice, a file where a folder must be, and a too big file are refused with the rest kept', () => {
  const plan = planZipEntries([
    entry('index.html'),
    entry('INDEX.html'),
    entry('data.json'),
    entry('data.json/a.png'),
    entry('js/a.js'),
    entry('JS.js'),
    entry('js.html/b.js'),
    entry('js'),
    entry('movie.mp4', zipLimits.fileBytes + 1, { compressedSize: zipLimits.fileBytes }),
    entry('../x.html'),
  ]);
  assert.deepEqual(plan.files.map((file) => file.path), ['index.html', 'data.json', 'js/a.js', 'JS.js', 'js.html/b.js']);
  assert.deepEqual(
    plan.refused.map(({ name, reason }) => [name, reason]),
    [
      ['INDEX.html', messages.zipEntryTwice],
      ['data.json/a.png', messages.zipEntryTwice],
      ['js', messages.zipEntryWrongType],
      ['movie.mp4', messages.fileTooLarge],
      ['../x.html', messages.zipEntryOutside],
    ],
  );
  const text = refusedEntriesText(plan.refused, plan.files.length);
  assert.match(text, /- \.\.\/x\.html: 프로젝트 폴더 밖을 가리키는 경로예요/);
  assert.match(text, /나머지 파일 5개로/);
});

test('the limits refuse too many entries, too many bytes and an entry that grows like a bomb', () => {
  const limits = { ...zipLimits, entries: 3, totalBytes: 1000, ratioFromBytes: 100, ratio: 10 };
  const cases = [
    [[entry('a.html'), entry('b.html'), entry('c.html')], ''],
    [[entry('a.html'), entry('b.html'), entry('c.html'), entry('d.html')], messages.zipTooManyEntries(3)],
    [[entry('a.html', 600), entry('b.html', 600)], messages.zipTooLarge(0)],
    // Small entries are never judged by their ratio; a large one that packs a hundredfold is.
    [[entry('a.html', 99, { compressedSize: 1 })], ''],
    [[entry('a.html', 500, { compressedSize: 50 })], ''],
    [[entry('a.html', 500, { compressedSize: 49 })], messages.zipLooksLikeBomb],
    [[entry('a.html', 500, { compressedSize: 0 })], messages.zipLooksLikeBomb],
  ];
  for (const [entries, refusal] of cases) {
    assert.equal(zipLimitRefusal(entries, limits), refusal, entries.map((e) => `${e.name}:${e.size}`).join());
  }
  assert.match(messages.zipTooLarge(200), /200MB/);
});

test('names are read as UTF-8 when they are, else as CP949', () => {
  assert.equal(decodeZipName(new TextEncoder().encode('그림/한글.png')), '그림/한글.png');
  assert.equal(decodeZipName(cp949Bytes('그림/한글.png')), '그림/한글.png');
  assert.equal(decodeZipName([0x61, 0x2e, 0x6a, 0x73]), 'a.js');
});

test('a real ZIP: UTF-8 names with the flag, CP949 names without it, UTF-8 without it, all come out Korean', async () => {
  const zip = buildZip([
    { name: cp949Bytes('숙제/index.html'), data: '<h1>숙제</h1>', utf8Flag: false },
    { name: cp949Bytes('숙제/그림/한글.png'), data: Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0, 255]), utf8Flag: false },
    { name: '숙제/한글.css', data: 'h1 { color: red; }', deflate: true },
    { name: new TextEncoder().encode('숙제/제.js'), data: 'console.log(1);', utf8Flag: false },
  ]);
  const project = await readZipProject(JSZip, zip, '받은파일.zip');
  assert.equal(project.name, '숙제');
  assert.deepEqual(project.refused, []);
  assert.deepEqual(
    project.files.map(({ path, bytes }) => [path, Buffer.from(bytes).toString('hex')]),
    [
      ['index.html', Buffer.from('<h1>숙제</h1>').toString('hex')],
      ['그림/한글.png', '89504e4700ff'],
      ['한글.css', Buffer.from('h1 { color: red; }').toString('hex')],
      ['제.js', Buffer.from('console.log(1);').toString('hex')],
    ],
  );
});

test('a real ZIP: entries that leave the folder are refused as the archive names them, the rest kept', async () => {
  const zip = buildZip([
    { name: 'index.html', data: 'ok' },
    { name: '../escape.html', data: 'x' },
    { name: 'a/../../up.html', data: 'x' },
    { name: '/etc/passwd.txt', data: 'x' },
    { name: 'C:/evil.js', data: 'x' },
    { name: '.env', data: 'x' },
  ]);
  const project = await readZipProject(JSZip, zip, 'mixed.zip');
  assert.deepEqual(project.files.map(({ path }) => path), ['index.html']);
  assert.deepEqual(
    project.refused.map(({ name, reason }) => [name, reason]),
    [
      ['../escape.html', messages.zipEntryOutside],
      ['a/../../up.html', messages.zipEntryOutside],
      ['/etc/passwd.txt', messages.zipEntryOutside],
      ['C:/evil.js', messages.zipEntryOutside],
      ['.env', messages.zipEntryBlocked],
    ],
  );
});

test('a real ZIP that lies about its sizes, or unpacks past the limit, is refused as a bomb', async () => {
  const zeros = new Uint8Array(3 * 1024 * 1024);
  const lying = buildZip([{ name: 'index.html', data: zeros, deflate: true, declaredSize: 1000 }]);
  assert.deepEqual(await readZipProject(JSZip, lying, 'a.zip'), { refusal: messages.zipLooksLikeBomb });
  const honest = buildZip([{ name: 'index.html', data: zeros, deflate: true }]);
  assert.deepEqual(await readZipProject(JSZip, honest, 'a.zip'), { refusal: messages.zipLooksLikeBomb });
  const many = buildZip(Array.from({ length: 5 }, (_, index) => ({ name: `p${index}.html`, data: 'x' })));
  assert.deepEqual(await readZipProject(JSZip, many, 'a.zip', { ...zipLimits, entries: 4 }), {
    refusal: messages.zipTooManyEntries(4),
  });
  assert.deepEqual(await readZipProject(JSZip, Buffer.from('not a zip'), 'a.zip'), { refusal: messages.zipNotReadable });
});

test('the project folder is named after the top folder, else the ZIP file, else a default', async () => {
  const named = async (entries, fileName) => (await readZipProject(JSZip, buildZip(entries), fileName)).name;
  assert.equal(await named([{ name: 'index.html', data: '' }], '과제 1.zip'), '과제 1');
  assert.equal(await named([{ name: '.hidden/index.html', data: '' }], 'hw.ZIP'), 'hw');
  assert.equal(await named([{ name: 'index.html', data: '' }], '.zip'), messages.newProjectFallbackName);
  assert.deepEqual(['a', 'node_modules', ' ', 'a/b', '.git'].map((name) => projectFolderName(name, 'x')), [
    'a',
    'x',
    'x',
    'x',
    'x',
  ]);
});

test('a new folder is tried under its name, then numbered', () => {
  assert.deepEqual([1, 2, 3, 10].map((attempt) => numberedFolderName('퀴즈', attempt)), ['퀴즈', '퀴즈 (2)', '퀴즈 (3)', '퀴즈 (10)']);
});
