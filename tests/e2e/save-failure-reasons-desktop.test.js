// Failures in the window say why, on real folders: a save's alert and the badge, and the
// alerts of creating, renaming and deleting, name a full disk (a tiny tmpfs), a project folder
// that is gone (removed behind the window) or a read-only folder (a read-only bind mount; the
// tests may run as root, whom file modes do not stop), each with its own line. Mounting
// needs root: those cases are skipped otherwise.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { launchApp, openFolderThroughModal, pageEval, waitForPageSignal } from './desktop-harness.js';
import { poll } from './wait.js';
import { messages } from './views.js';

const leads = {
  save: '파일을 디스크에 저장하지 못했습니다.',
  create: '파일을 만들지 못했습니다.',
  rename: '파일 이름을 바꾸지 못했습니다.',
  delete: '파일을 삭제하지 못했습니다.',
};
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
    reason: '디스크 공간이 부족합니다. 필요 없는 파일을 지우거나 선생님께 알려 주세요.',
    badge: '저장 실패 (디스크 공간 부족)',
    fileKept: true,
    // Renaming and deleting need no room; an empty new file takes none either.
    operations: false,
  },
  {
    name: 'a project folder removed behind the window',
    skip: false,
    breakFolder: (project) => rmSync(project, { recursive: true }),
    reason: '프로젝트 폴더를 찾을 수 없습니다.',
    badge: '저장 실패 (폴더 없음)',
    fileKept: false,
    operations: true,
  },
  {
    name: 'a read-only folder',
    skip: needsRoot,
    mountFolder: (project) => mount('--bind', project, project),
    breakFolder: (project) => mount('-o', 'remount,bind,ro', project),
    reason: '이 폴더는 읽기 전용이라 바꿀 수 없습니다.',
    badge: '저장 실패 (읽기 전용)',
    fileKept: true,
    operations: true,
  },
];

// Answers the next dialog (typing `text` into a prompt first) -> its message.
async function answerAlert(session, { text } = {}) {
  const { message } = await poll(() => session.getAlertText().then((message) => ({ message }), () => null), 'an alert');
  if (text !== undefined) await session.sendAlertText(text);
  await session.acceptAlert();
  return message;
}

// Clicked after the script returns: a dialog would hold up its answer.
const clickLater = (session, id) =>
  pageEval(session, (id) => {
    setTimeout(() => document.getElementById(id).click(), 0);
  }, id);

for (const { name, skip, mountFolder, breakFolder, reason, badge, fileKept, operations } of cases) {
  test(`${name}: the save's alert, the badge${operations ? ' and every file operation' : ''} say so`, { skip }, async () => {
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
      );
      breakFolder(project);

      if (operations) {
        await clickLater(session, 'btn-add-style-file');
        assert.equal(await answerAlert(session), `${leads.create}\n${reason}`, 'create');
        await clickLater(session, 'btn-rename-file');
        assert.equal(await answerAlert(session, { text: 'home.html' }), messages.renamePrompt);
        assert.equal(await answerAlert(session), `${leads.rename}\n${reason}`, 'rename');
        await clickLater(session, 'btn-delete-file');
        assert.match(await answerAlert(session), /파일을 삭제할까요/);
        assert.equal(await answerAlert(session), `${leads.delete}\n${reason}`, 'delete');
      }

      await pageEval(session, () => document.getElementById('btn-toggle-edit').click());
      await pageEval(session, () => {
        const model = window.monaco.editor.getEditors()[0].getModel();
        model.setValue(`${model.getValue()}<p>more</p>`);
      });
      await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장*');
      await clickLater(session, 'btn-save-file');
      assert.equal(await answerAlert(session), `${leads.save}\n${reason}`, 'save');
      assert.equal(await pageEval(session, () => document.getElementById('sync-status').textContent.trim()), badge);
      assert.equal(await pageEval(session, () => document.getElementById('btn-save-file').textContent), messages.saveButtonUnsaved);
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
