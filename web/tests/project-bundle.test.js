// Reading the host's project bundle as it arrives in pieces of any size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readProjectBundle } from '../src/services/project-bundle.js';
import { messages } from '../src/base/messages.js';

const utf8 = (text) => new TextEncoder().encode(text);

function u32(value) {
  const bytes = new Uint8Array(4);
  new DataView(bytes.buffer).setUint32(0, value, true);
  return bytes;
}

function u64(value) {
  const bytes = new Uint8Array(8);
  new DataView(bytes.buffer).setBigUint64(0, BigInt(value), true);
  return bytes;
}

function concat(parts) {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.byteLength, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.byteLength;
  }
  return out;
}

// The bundle the host writes for `files` ([path, bytes]), ending in `ending`.
function bundle(files, ending = [utf8('E')]) {
  const parts = [utf8('TLB1'), u32(files.length)];
  for (const [path, bytes] of files) {
    const name = utf8(path);
    parts.push(utf8('F'), u32(name.byteLength), name, u64(bytes.byteLength), bytes);
  }
  return concat([...parts, ...ending]);
}

function streamOf(bytes, pieceSize) {
  return new ReadableStream({
    start(controller) {
      for (let at = 0; at < bytes.byteLength; at += pieceSize) {
        controller.enqueue(bytes.slice(at, at + pieceSize));
      }
      controller.close();
    },
  });
}

const everyByte = Uint8Array.from({ length: 256 }, (_, value) => value);
const files = [
  ['css/style.css', utf8('body { color: red; }')],
  ['empty.js', new Uint8Array(0)],
  ['img/cat.png', everyByte],
  ['invalid.txt', Uint8Array.of(0x61, 0xff, 0xfe, 0x62)],
  ['index.html', utf8('<h1>안녕</h1>')],
  ['sound/bell.mp3', Uint8Array.of(0, 1, 2)],
  ['폴더/한글.js', utf8('const 이름 = "값";')],
];

for (const pieceSize of [1, 3, 7, 64, 1 << 20]) {
  test(`files arrive whole in pieces of ${pieceSize} bytes, in order, with progress`, async () => {
    const progress = [];
    const map = await readProjectBundle(streamOf(bundle(files), pieceSize), (done, total) =>
      progress.push([done, total]),
    );
    assert.deepEqual([...map.keys()], files.map(([path]) => path));
    assert.equal(map.get('css/style.css'), 'body { color: red; }');
    assert.equal(map.get('empty.js'), '');
    assert.equal(map.get('invalid.txt'), 'a\uFFFD\uFFFDb');
    assert.equal(map.get('index.html'), '<h1>안녕</h1>');
    assert.equal(map.get('폴더/한글.js'), 'const 이름 = "값";');
    const image = map.get('img/cat.png');
    assert.ok(image instanceof Blob);
    assert.equal(image.type, 'image/png');
    assert.deepEqual(new Uint8Array(await image.arrayBuffer()), everyByte);
    const sound = map.get('sound/bell.mp3');
    assert.equal(sound.type, 'audio/mpeg');
    assert.deepEqual(new Uint8Array(await sound.arrayBuffer()), Uint8Array.of(0, 1, 2));
    assert.deepEqual(progress, [[0, 7], [1, 7], [2, 7], [3, 7], [4, 7], [5, 7], [6, 7], [7, 7]]);
  });
}

test('a failure record rejects with the host text, after the files before it', async () => {
  const text = '파일을 읽을 수 없습니다: Permission denied (os error 13)';
  const name = utf8(text);
  const bytes = bundle(files.slice(0, 2), [utf8('X'), u32(name.byteLength), name]);
  const progress = [];
  await assert.rejects(
    readProjectBundle(streamOf(bytes, 5), (done) => progress.push(done)),
    (error) => error === text,
  );
  assert.deepEqual(progress, [0, 1, 2]);
});

test('a stream cut off anywhere, or not a bundle, rejects with the cut-off text', async () => {
  const whole = bundle(files);
  for (let length = 0; length < whole.byteLength; length++) {
    await assert.rejects(
      readProjectBundle(streamOf(whole.slice(0, length), 4)),
      (error) => error === messages.projectFilesCutOff,
      `cut after ${length} bytes`,
    );
  }
  const wrongMagic = whole.slice();
  wrongMagic[0] = 0x58;
  const unknownTag = bundle([], [utf8('Q')]);
  for (const bytes of [wrongMagic, unknownTag]) {
    await assert.rejects(readProjectBundle(streamOf(bytes, 4)), (error) => error === messages.projectFilesCutOff);
  }
});
