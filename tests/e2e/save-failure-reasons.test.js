// Failures say why: a save's alert, the badge and the alert of each file operation (create,
// rename, delete) name a full disk, a read-only folder, a refused permission or a project
// folder that is gone, each with its own line. A folder removed behind the page fails the
// same way on both roads; Chromium's refusals are its file system's exceptions, and the
// window's are real file systems: a tiny tmpfs that is full, a read-only bind mount (the
// tests may run as root, whom file modes do not stop). Mounting needs root: those cases are
// skipped otherwise.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { onEachRoad, onRoad } from './roads.js';
import { editor, messages, toolbar } from './views.js';

const reasons = messages.saveFailureReasons;
const badges = messages.badgeErrorReasons;

// [operation, first line when a cause is known, the whole text when none is]
const leads = {
  save: [messages.saveFailedShort, messages.saveFailed],
  create: [messages.createFailedShort, messages.createFailed],
  rename: [messages.renameFailedShort, messages.renameFailed],
  delete: [messages.deleteFailedShort, messages.deleteFailed],
};
const alertOf = (operation, line) => ({ type: 'alert', message: line ? `${leads[operation][0]}\n${line}` : leads[operation][1] });

// Create, rename (to home.html) and delete index.html, each refused -> the dialogs they showed.
async function refusedOperations(project, line) {
  project.answerDialogs(({ type }) => (type === 'prompt' ? 'home.html' : true));
  await project.click('#btn-add-style-file');
  await project.waitForDialog(1);
  await project.click('#btn-rename-file');
  await project.waitForDialog(3);
  await project.click('#btn-delete-file');
  await project.waitForDialog(5);
  assert.deepEqual(project.dialogs(), [
    alertOf('create', line),
    { type: 'prompt', message: messages.renamePrompt },
    alertOf('rename', line),
    { type: 'confirm', message: messages.deleteQuestion('index.html') },
    alertOf('delete', line),
  ]);
}

// An edit typed and saved; the save fails: its alert (dialog `count`), the badge and the
// save button, still unsaved, say so.
async function assertFailedSave(project, count, line, badge, why) {
  await editor(project).unlock();
  await editor(project).typeAtEnd('!');
  await project.waitFor((text) => document.getElementById('btn-save-file').textContent === text, { args: [messages.saveButtonUnsaved] });
  await toolbar(project).save();
  assert.deepEqual(await project.waitForDialog(count), alertOf('save', line), why);
  const { badge: shown, save } = await toolbar(project).state();
  assert.deepEqual([shown, save], [badge, messages.saveButtonUnsaved], `the badge and the save button: ${why}`);
}

onEachRoad('a project folder removed behind the page', (road) => {
  test('every file operation and the save name the folder as not found', async () => {
    const project = await road.openProject('folder-removed', { 'index.html': 'x', 'b.css': 'b' });
    try {
      if (road.name === 'browser') {
        await project.evaluate(async () => {
          const root = await navigator.storage.getDirectory();
          await root.removeEntry('folder-removed', { recursive: true });
        });
      } else {
        rmSync(project.folder, { recursive: true });
      }
      await refusedOperations(project, reasons.folderGone);
      await assertFailedSave(project, 6, reasons.folderGone, messages.badgeErrorBecause(badges.folderGone), 'the folder removed');
    } finally {
      await project.close();
    }
  });
});

// [DOMException every write and removal throws, the line under the first (null: none), the badge]
const refusals = [
  ['QuotaExceededError', reasons.diskFull, messages.badgeErrorBecause(badges.diskFull)],
  ['NoModificationAllowedError', reasons.readOnly, messages.badgeErrorBecause(badges.readOnly)],
  ['NotAllowedError', reasons.notAllowed, messages.badgeErrorBecause(badges.notAllowed)],
  ['InvalidModificationError', reasons.notAllowed, messages.badgeErrorBecause(badges.notAllowed)],
  ['AbortError', null, messages.badgeError],
];

onRoad('browser', 'refusals of the file system', (road) => {
  for (const [name, line, badge] of refusals) {
    test(`writes and removals refused with ${name}: every alert and the badge name ${line ?? 'no cause'}`, async () => {
      const project = await road.openProject(`refused-${name}`, { 'index.html': 'x' });
      try {
        await project.evaluate((exceptionName) => {
          const refuse = async () => {
            throw new DOMException('refused', exceptionName);
          };
          FileSystemFileHandle.prototype.createWritable = refuse;
          FileSystemDirectoryHandle.prototype.removeEntry = refuse;
          // Chromium moves a file of its own file system in one step.
          FileSystemFileHandle.prototype.move = refuse;
        }, name);
        await refusedOperations(project, line);
        await assertFailedSave(project, 6, line, badge, name);
        assert.equal(await project.readFile('index.html'), 'x', 'the file is untouched');
      } finally {
        await project.close();
      }
    });
  }
});

const needsRoot = process.getuid?.() === 0 ? false : 'mounting a file system needs root; run the tests as root to cover this case';
const mount = (...args) => execFileSync('mount', args, { stdio: 'pipe' });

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

// Each case: before the window opens the project folder, `mountFolder` puts it on its own
// file system; after the project has loaded, `breakFolder` makes the writes fail.
const mounts = [
  {
    name: 'a full disk',
    mountFolder: (folder) => mount('-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', folder),
    breakFolder: (folder) => fillUp(folder),
    reason: 'diskFull',
    // Renaming and deleting need no room; an empty new file takes none either.
    operations: false,
  },
  {
    name: 'a read-only folder',
    mountFolder: (folder) => mount('--bind', folder, folder),
    breakFolder: (folder) => mount('-o', 'remount,bind,ro', folder),
    reason: 'readOnly',
    operations: true,
  },
];

onRoad('window', 'real file systems that refuse', (road) => {
  for (const { name, mountFolder, breakFolder, reason, operations } of mounts) {
    test(`${name}: the save's alert, the badge${operations ? ' and every file operation' : ''} say so`, { skip: needsRoot }, async () => {
      const project = await road.openHome('project', {});
      let mounted = false;
      try {
        mkdirSync(project.folder, { recursive: true });
        mountFolder(project.folder);
        mounted = true;
        writeFileSync(join(project.folder, 'index.html'), '<p>home</p>');
        await project.chooseFolder();
        await editor(project).waitForFile('index.html');
        breakFolder(project.folder);
        if (operations) await refusedOperations(project, reasons[reason]);
        await assertFailedSave(project, operations ? 6 : 1, reasons[reason], messages.badgeErrorBecause(badges[reason]), name);
        assert.equal(await project.readFile('index.html'), '<p>home</p>', 'the file on disk is untouched');
      } finally {
        await project.app.quit();
        if (mounted) execFileSync('umount', [project.folder], { stdio: 'pipe' });
        await project.close();
      }
    });
  }
});
