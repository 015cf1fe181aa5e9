// The window's web extension reads a project folder inside the page's own process and hands
// the page its bundle: the very bytes the host streams for the same folder, only for a
// one-time address the bridge handed out for a folder the pupil chose.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { poll } from './wait.js';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchApp, openFolderThroughModal, answerConfirms, pageEval, waitForPageSignal } from './desktop-harness.js';

const allBytes = Buffer.from(Array.from({ length: 256 }, (_, index) => index));
const fixture = {
  'index.html': '<h1>안녕</h1>',
  'bytes.txt': allBytes,
  'img/all-bytes.png': allBytes,
  'broken.js': Buffer.from([0x61, 0xff, 0xfe, 0xc3, 0x28]),
  'empty.css': '',
  'img/empty.png': '',
  '그림/고양이.html': '<p>야옹</p>',
  'a/b/c/d/deep.js': 'deep',
  'node_modules/lib/index.js': 'blocked',
  '.env': 'SECRET=1',
  'tool.exe': 'not a web file',
};

const refused = '프로젝트 파일을 받을 수 없습니다. 폴더를 다시 열어 보세요.';

// Runs in the page: the streamed bundle and the extension's, each for its own address, as
// hex.
async function bundlesOf(folderPath) {
  const hex = (buffer) => [...new Uint8Array(buffer)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  const ticket = () => window.__TOLAMI_HOST__.invoke('bundle:ticket', { folderPath });
  const streamed = hex(await (await fetch(await ticket())).arrayBuffer());
  const read = hex(await window.__tolamiReadBundle(await ticket()));
  return { streamed, read };
}

describe('the bundle web extension', () => {
  let scratch;
  let project;
  // The folder the pupil chose: a link that the tests point at other folders.
  let chosen;
  let app;

  function pointChosenAt(target) {
    rmSync(chosen, { force: true });
    symlinkSync(target, chosen);
  }

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-extension-e2e-'));
    project = join(scratch, '번들 프로젝트');
    for (const [path, content] of Object.entries(fixture)) {
      mkdirSync(join(project, path, '..'), { recursive: true });
      writeFileSync(join(project, path), content);
    }
    mkdirSync(join(scratch, 'empty'));
    mkdirSync(join(scratch, 'other'));
    writeFileSync(join(scratch, 'other', 'index.html'), 'other');
    chosen = join(scratch, '고른 폴더');
    pointChosenAt(project);
    // The extension's debug lines tell what each release of memory did.
    app = await launchApp({ folderToPick: chosen, env: { G_MESSAGES_DEBUG: 'tolami' } });
    await answerConfirms(app.session, true);
    await openFolderThroughModal(app.session);
    await waitForPageSignal(app.session, () => document.querySelector('#file-list .file-item.active'));
  });

  after(async () => {
    await app?.quit();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  const folders = [
    // [name, the chosen folder's target, what the bundle must look like (hex)]
    ['a project with Korean paths, empty files and blocked names', () => project, /^544c423108000000/],
    ['an empty folder', () => join(scratch, 'empty'), /^544c42310000000045$/],
    ['a missing folder', () => join(scratch, 'missing'), /^544c423100000000(58)/],
  ];
  for (const [name, target, expected] of folders) {
    test(`${name}: the extension gives the streamed bundle byte for byte`, async () => {
      pointChosenAt(target());
      try {
        const { streamed, read } = await pageEval(app.session, bundlesOf, chosen);
        assert.match(streamed, expected);
        assert.equal(read, streamed);
      } finally {
        pointChosenAt(project);
      }
    });
  }

  test('refusals: a folder not chosen, a used address, a made-up one, no address', async () => {
    const outcome = await pageEval(
      app.session,
      async (folderPath, other) => {
        const settle = (promise) =>
          promise.then(
            (value) => (value instanceof ArrayBuffer ? `bytes ${value.byteLength}` : String(value)),
            (error) => ({ rejected: String(error) }),
          );
        const ticket = (path) => settle(window.__TOLAMI_HOST__.invoke('bundle:ticket', { folderPath: path }));
        const read = (address) => settle(window.__tolamiReadBundle(address));
        const address = await ticket(folderPath);
        const first = await read(address);
        const again = await read(address);
        const fetchedAfter = (await fetch(address)).status;
        const fetched = await ticket(folderPath);
        await (await fetch(fetched)).arrayBuffer();
        return {
          other: await ticket(other),
          first: first.startsWith('bytes '),
          again,
          fetchedAfter,
          readAfterFetch: await read(fetched),
          madeUp: await read('/__project-bundle/00000000000000000000000000000000'),
          aPath: await read(folderPath),
          nothing: await read(),
        };
      },
      chosen,
      join(scratch, 'other'),
    );
    assert.deepEqual(outcome.other, { rejected: '프로젝트 폴더를 찾을 수 없습니다.' });
    assert.equal(outcome.first, true, 'the first use of an address reads the folder');
    assert.equal(outcome.fetchedAfter, 403, 'an address the extension used is not streamed');
    for (const key of ['again', 'readAfterFetch', 'madeUp', 'aPath', 'nothing']) {
      assert.deepEqual(outcome[key], { rejected: refused }, key);
    }
  });

  test('only the page itself has the functions and the bridge, not a frame inside it', async () => {
    const seen = await pageEval(app.session, () => {
      const frame = document.createElement('iframe');
      frame.srcdoc = '<p>frame</p>';
      document.body.append(frame);
      return new Promise((done) => {
        frame.onload = () => {
          const names = ['__tolamiReadBundle', '__tolamiReleaseMemory', '__TOLAMI_HOST__', 'tolamiHost'];
          const inFrame = names.map((name) => typeof frame.contentWindow[name]);
          frame.remove();
          done({ page: names.map((name) => typeof window[name]), inFrame });
        };
      });
    });
    assert.deepEqual(seen, {
      page: ['function', 'function', 'object', 'object'],
      inFrame: ['undefined', 'undefined', 'undefined', 'undefined'],
    });
  });

  // Last: it leaves the project and opens it again. (What a collection gives back is
  // measured by bench/window/open.sh, not here.)
  test('going home asks for two collections, the second a few seconds later; an opening asks for one', async () => {
    await pageEval(app.session, () => {
      const release = window.__tolamiReleaseMemory;
      window.releases = [];
      window.__tolamiReleaseMemory = (again) => {
        window.releases.push({ again, editor: window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path ?? null });
        release(again);
      };
    });
    const releases = () => app.output().split('\n').filter((line) => line.includes("the page's memory was released")).length;
    const before = releases();
    const wentHome = Date.now();
    await pageEval(app.session, () => document.getElementById('btn-back-home').click());
    await waitForPageSignal(app.session, () => !document.getElementById('home-view').classList.contains('hidden'));
    assert.deepEqual(await pageEval(app.session, () => window.releases), [{ again: true, editor: null }]);
    await poll(() => releases() >= before + 2, 'two releases').catch(() => {});
    assert.equal(releases(), before + 2, 'two releases after going home');
    assert.ok(Date.now() - wentHome >= 4000, 'the second release comes seconds after the first');

    await openFolderThroughModal(app.session);
    await waitForPageSignal(app.session, () => window.releases.length === 2);
    assert.deepEqual(await pageEval(app.session, () => window.releases[1]), { again: false, editor: '/index.html' });
  });
});
