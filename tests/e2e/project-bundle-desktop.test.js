// The window's own loader reads the project through the host's binary bundle: the page's
// project map must hold what the JSON listing command returns, file for file and byte for
// byte, and the bundle is only handed out for the folder the pupil chose.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { readProjectBundle } from '../../web/src/services/project-bundle.js';
import { isBinaryFile } from '../../web/src/base/file-rules.js';
import {
  answerConfirms,
  frameEval,
  launchApp,
  openFolderThroughModal,
  pageEval,
  waitForPageSignal,
  waitForPreviewPage,
} from './desktop-harness.js';

const allBytes = Buffer.from(Array.from({ length: 256 }, (_, index) => index));

function writeFixture(project) {
  const files = {
    'index.html': '<h1>안녕</h1>',
    'bytes.txt': allBytes,
    'img/all-bytes.png': allBytes,
    'sound/all-bytes.mp3': allBytes,
    'broken.js': Buffer.from([0x61, 0xff, 0xfe, 0xc3, 0x28]),
    'empty.css': '',
    'img/empty.png': '',
    '그림/고양이.html': '<p>야옹</p>',
    'a/b/c/d/deep.js': 'deep',
    'a-b/c.js': 'dash',
    'node_modules/lib/index.js': 'blocked',
    'src/.hidden/x.js': 'blocked',
    'dist/out.js': 'blocked',
    '.env': 'SECRET=1',
    'tool.exe': 'not a web file',
  };
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(join(project, path, '..'), { recursive: true });
    writeFileSync(join(project, path), content);
  }
}

// Runs in the page: the bridge's answer, or { rejected: text }.
const invokeHost = (command, args) =>
  window.__TOLAMI_HOST__.invoke(command, args).then(
    (value) => value,
    (error) => ({ rejected: String(error) }),
  );

describe('the project bundle in the desktop window', () => {
  let scratch;
  let project;
  let app;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-bundle-e2e-'));
    project = join(scratch, '번들 프로젝트');
    writeFixture(project);
    mkdirSync(join(scratch, 'other'));
    writeFileSync(join(scratch, 'other', 'index.html'), 'other');
    app = await launchApp({ folderToPick: project });
    await answerConfirms(app.session, true);
    await openFolderThroughModal(app.session);
    await waitForPageSignal(app.session, () => document.querySelector('#file-list .file-item.active'));
  });

  after(async () => {
    await app?.quit();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('the opened project holds what the JSON listing returns, in its order', async () => {
    const { listed, bundle } = await pageEval(
      app.session,
      async (folderPath, invokeSource) => {
        const invoke = new Function(`return (${invokeSource})`)();
        const base64 = (bytes) => {
          let text = '';
          for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
          return btoa(text);
        };
        const listed = await invoke('list_project_files', { folderPath });
        const address = await invoke('bundle:ticket', { folderPath });
        const bundle = base64(new Uint8Array(await (await fetch(address)).arrayBuffer()));
        return { listed, bundle };
      },
      project,
      invokeHost.toString(),
    );
    // The page's own copies, as the in-window virtual server hands them out to the preview.
    await waitForPreviewPage(app.session);
    const served = await frameEval(
      app.session,
      async (paths) => {
        const base64 = (bytes) => {
          let text = '';
          for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
          return btoa(text);
        };
        const copies = {};
        for (const path of paths) copies[path] = base64(new Uint8Array(await (await fetch(encodeURI(path))).arrayBuffer()));
        return copies;
      },
      listed.map((file) => file.path),
    );

    const paths = listed.map((file) => file.path);
    assert.deepEqual(paths, [
      'a-b/c.js',
      'a/b/c/d/deep.js',
      'broken.js',
      'bytes.txt',
      'empty.css',
      'img/all-bytes.png',
      'img/empty.png',
      'index.html',
      'sound/all-bytes.mp3',
      '그림/고양이.html',
    ]);

    const decoded = await readProjectBundle(new Blob([Buffer.from(bundle, 'base64')]).stream());
    assert.deepEqual([...decoded.keys()], paths, 'the bundle lists the same files in the same order');
    const decoder = new TextDecoder();
    for (const file of listed) {
      const bytes = Uint8Array.from(file.bytes);
      const value = decoded.get(file.path);
      const expected = isBinaryFile(file.path) ? Buffer.from(bytes) : Buffer.from(decoder.decode(bytes));
      if (isBinaryFile(file.path)) {
        assert.deepEqual(Buffer.from(await value.arrayBuffer()), expected, `${file.path}: bundle bytes`);
      } else {
        assert.equal(value, decoder.decode(bytes), `${file.path}: bundle text`);
      }
      // The in-window virtual server carries a text answer as a C string, so a text holding
      // U+0000 cannot be read back whole through it; its bytes are compared above.
      if (!isBinaryFile(file.path) && decoder.decode(bytes).includes('\0')) continue;
      const copy = Buffer.from(served[file.path], 'base64');
      if (file.path.endsWith('.html')) {
        // The preview's console script goes into every page it serves, around the page's text.
        assert.ok(copy.includes(expected), `${file.path}: the page's copy holds ${expected}`);
      } else {
        assert.deepEqual(copy, expected, `${file.path}: the page's copy`);
      }
    }
  });

  test('no bundle for a folder not chosen, and an address serves once', async () => {
    const outcome = await pageEval(
      app.session,
      async (folderPath, other, invokeSource) => {
        const invoke = new Function(`return (${invokeSource})`)();
        const address = await invoke('bundle:ticket', { folderPath });
        const first = await fetch(address);
        await first.arrayBuffer();
        const again = await fetch(address);
        const guessed = await fetch('/__project-bundle/00000000000000000000000000000000');
        return {
          other: await invoke('bundle:ticket', { folderPath: other }),
          nul: await invoke('bundle:ticket', { folderPath: `${folderPath}\0` }),
          missing: await invoke('bundle:ticket', {}),
          statuses: [first.status, again.status, guessed.status],
          againBody: await again.text(),
        };
      },
      project,
      join(scratch, 'other'),
      invokeHost.toString(),
    );
    assert.deepEqual(outcome.other, { rejected: '프로젝트 폴더를 찾을 수 없습니다.' });
    assert.deepEqual(outcome.nul, { rejected: '프로젝트 폴더를 찾을 수 없습니다.' });
    assert.deepEqual(outcome.missing, {
      rejected: 'invalid args `folderPath` for command `bundle:ticket`: missing key',
    });
    assert.deepEqual(outcome.statuses, [200, 403, 403]);
    assert.ok(!outcome.againBody.includes('TLB1'), 'a used address gives no project bytes');
  });
});
