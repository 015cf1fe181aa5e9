// The bundle web extension prototype (built only with TOLAMI_WEB_EXTENSION_BENCH, e.g. by
// scripts/bench-extension.sh into build-extension/): both of its functions must hand the page
// the very bytes the host streams for the same folder, and the same failure record where the
// folder cannot be listed. Skipped when the build under test has no extension.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { buildDir, launchApp, openFolderThroughModal, answerConfirms, pageEval, waitForPageSignal } from './desktop-harness.js';

const extensionBuilt = existsSync(join(buildDir, 'native', 'web-extensions', 'libtolami_bundle_extension.so'));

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

// Runs in the page: the streamed bundle (for a chosen folder) and both functions' bytes, as
// hex, or the text a call threw.
async function bundlesOf(folderPath, stream) {
  const hex = (buffer) => [...new Uint8Array(buffer)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  const call = (name) => {
    try {
      return hex(window[name](folderPath));
    } catch (error) {
      return `threw ${error}`;
    }
  };
  let streamed = null;
  if (stream) {
    const address = await window.__TOLAMI_HOST__.invoke('bundle:ticket', { folderPath });
    streamed = hex(await (await fetch(address)).arrayBuffer());
  }
  return { streamed, copied: call('__tolamiBundleBytes'), direct: call('__tolamiBundleBytesDirect') };
}

describe('the bundle web extension', { skip: !extensionBuilt && 'the build has no bundle web extension' }, () => {
  let scratch;
  let project;
  let app;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-extension-e2e-'));
    project = join(scratch, '번들 프로젝트');
    for (const [path, content] of Object.entries(fixture)) {
      mkdirSync(join(project, path, '..'), { recursive: true });
      writeFileSync(join(project, path), content);
    }
    mkdirSync(join(scratch, 'empty'));
    app = await launchApp({ folderToPick: project });
    await answerConfirms(app.session, true);
    await openFolderThroughModal(app.session);
    await waitForPageSignal(app.session, () => document.querySelector('#file-list .file-item.active'));
  });

  after(async () => {
    await app?.quit();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test('both functions give the streamed bundle byte for byte', async () => {
    const { streamed, copied, direct } = await pageEval(app.session, bundlesOf, project, true);
    assert.match(streamed, /^544c4231/, 'the stream is a bundle');
    assert.equal(copied, streamed);
    assert.equal(direct, streamed);
  });

  const folders = [
    // [name, folder, the bundle as hex]
    ['an empty folder', () => join(scratch, 'empty'), /^544c423100000000(45)$/],
    ['a missing folder', () => join(scratch, 'missing'), /^544c423100000000(58)/],
  ];
  for (const [name, folder, expected] of folders) {
    test(`${name}: the header and the end or failure record, alike from both functions`, async () => {
      const { copied, direct } = await pageEval(app.session, bundlesOf, folder(), false);
      assert.match(copied, expected);
      assert.equal(direct, copied);
    });
  }
});
