// Save failures in the window say why, on real folders: the host's refusal becomes the
// general alert plus one line for a full disk (a tiny tmpfs), a project folder that is gone
// (removed behind the window), or a folder that cannot be written (a read-only bind mount;
// the tests may run as root, whom file modes do not stop). Mounting needs root: those cases
// are skipped otherwise.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { launchApp, openFolderThroughModal, pageEval, waitForPageSignal } from './desktop-harness.js';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const general = '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.';
const isRoot = process.getuid?.() === 0;
const needsRoot = isRoot ? false : 'mounting a file system needs root; run the tests as root to cover this case';

const mount = (...args) => execFileSync('mount', args, { stdio: 'pipe' });
const unmount = (dir) => execFileSync('umount', [dir], { stdio: 'pipe' });

// Fills the file system that holds `dir` until it refuses more bytes.
function fillUp(dir) {
  try {
    writeFileSync(join(dir, 'filler.bin'), Buffer.alloc(1024 * 1024, 1));
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error;
    return;
  }
  throw new Error(`${dir} took 1 MB: not the small file system the case needs`);
}

// Each case: before the window opens the project folder, `mountFolder` may put it on its own
// file system; after the edit, `breakFolder` makes the save fail. fileKept: the old file is
// still there to check that it was left as it was.
const cases = [
  {
    name: 'a full disk',
    skip: needsRoot,
    mountFolder: (project) => mount('-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', project),
    breakFolder: (project) => fillUp(project),
    reason: '디스크 공간이 부족합니다.',
    fileKept: true,
  },
  {
    name: 'a project folder removed behind the window',
    skip: false,
    breakFolder: (project) => rmSync(project, { recursive: true }),
    reason: '프로젝트 폴더를 찾을 수 없습니다.',
    fileKept: false,
  },
  {
    name: 'a read-only folder',
    skip: needsRoot,
    mountFolder: (project) => mount('--bind', project, project),
    breakFolder: (project) => mount('-o', 'remount,bind,ro', project),
    reason: '이 폴더에는 쓸 수 없습니다.',
    fileKept: true,
  },
];

async function answerAlert(session, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    try {
      const text = await session.getAlertText();
      await session.acceptAlert();
      return text;
    } catch {
      if (Date.now() > until) throw new Error('no alert appeared');
      await sleep(50);
    }
  }
}

for (const { name, skip, mountFolder, breakFolder, reason, fileKept } of cases) {
  test(`saving into ${name} says so under the general alert`, { skip }, async () => {
    const scratch = mkdtempSync(join(tmpdir(), 'tolami-save-reason-'));
    const project = join(scratch, 'project');
    mkdirSync(project);
    let mounted = false;
    let app;
    try {
      if (mountFolder) {
        mountFolder(project);
        mounted = true;
      }
      writeFileSync(join(project, 'index.html'), '<p>home</p>');
      app = await launchApp({ folderToPick: project });
      const { session } = app;
      await openFolderThroughModal(session);
      await waitForPageSignal(
        session,
        () => window.monaco?.editor.getEditors()[0]?.getModel()?.getValue() === '<p>home</p>',
        { timeout: 20000 },
      );
      await pageEval(session, () => document.getElementById('btn-toggle-edit').click());
      await pageEval(session, () => {
        const model = window.monaco.editor.getEditors()[0].getModel();
        model.setValue(`${model.getValue()}<p>more</p>`);
      });
      await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장*');

      breakFolder(project);
      // Clicked after the script returns: the alert would hold up its answer.
      await pageEval(session, () => {
        setTimeout(() => document.getElementById('btn-save-file').click(), 0);
      });
      assert.equal(await answerAlert(session), `${general}\n${reason}`);
      assert.equal(
        await pageEval(session, () => document.getElementById('sync-status').textContent.trim()),
        '저장 실패 (권한 없음)',
      );
      assert.equal(await pageEval(session, () => document.getElementById('btn-save-file').textContent), '저장*');
      if (fileKept) {
        assert.equal(readFileSync(join(project, 'index.html'), 'utf8'), '<p>home</p>', 'the file on disk is untouched');
      }
    } finally {
      await app?.quit();
      if (mounted) unmount(project);
      rmSync(scratch, { recursive: true, force: true });
    }
  });
}
