// Every unsaved file in view, on both roads: three files edited with real keys are all marked
// in the list, 모두 저장 appears beside Save while two or more are unsaved and writes them all,
// Save and the badge tell about the open file alone, and undoing back to the saved text clears
// the file's mark (redoing past it sets it again).

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { onEachRoad } from './roads.js';
import { editor, fileList, messages, toolbar } from './views.js';
import { poll } from './wait.js';

const files = { 'index.html': 'home', 'script.js': 'let a;', 'style.css': 'p {}' };

const view = async (project) => {
  const { save, saveAll, badge } = await toolbar(project).state();
  return { save, saveAll, badge, unsaved: await fileList(project).unsavedPaths() };
};
const saved = { save: messages.saveButton, saveAll: null, badge: messages.badgeSaved, unsaved: [] };

async function edit(project, path, text) {
  await fileList(project).open(path);
  await editor(project).typeAtEnd(text);
}

onEachRoad('unsaved files', (road) => {
  test('three unsaved files: each marked, Save and the badge follow the open file, 모두 저장 writes the rest', async () => {
    const project = await road.openProject('three-unsaved', files);
    try {
      await editor(project).unlock();
      await editor(project).typeAtEnd(' 1');
      await poll(async () => (await view(project)).save === messages.saveButtonUnsaved, 'the first edit marked');
      assert.deepEqual(await view(project), { save: messages.saveButtonUnsaved, saveAll: null, badge: messages.badgeUnsaved, unsaved: ['index.html'] });
      await edit(project, 'style.css', ' 2');
      await edit(project, 'script.js', ' 3');
      await poll(async () => (await view(project)).unsaved.length === 3, 'three marks');
      assert.deepEqual(await view(project), {
        save: messages.saveButtonUnsaved,
        saveAll: messages.saveAllButton,
        badge: messages.badgeUnsaved,
        unsaved: ['index.html', 'script.js', 'style.css'],
      });
      assert.deepEqual(
        await project.evaluate(() => [...document.querySelectorAll('#file-list .file-item.unsaved .file-unsaved')].map((mark) => mark.textContent)),
        Array(3).fill(messages.unsavedFileMark),
      );
      assert.equal(await project.evaluate(() => document.getElementById('btn-save-all').getAttribute('aria-label')), messages.saveAllLabel(3));

      await toolbar(project).save();
      await poll(async () => (await project.readFile('script.js')) === 'let a; 3', 'script.js on disk');
      await poll(async () => (await view(project)).unsaved.length === 2, 'two marks left');
      assert.deepEqual(await view(project), {
        save: messages.saveButton,
        saveAll: messages.saveAllButton,
        badge: messages.badgeSaved,
        unsaved: ['index.html', 'style.css'],
      });

      await fileList(project).open('index.html');
      assert.deepEqual((await view(project)).save, messages.saveButtonUnsaved, 'the open file is unsaved again');
      assert.deepEqual((await view(project)).badge, messages.badgeUnsaved);

      await project.click('#btn-save-all');
      await poll(async () => (await view(project)).unsaved.length === 0, 'every mark gone');
      assert.deepEqual([await project.readFile('index.html'), await project.readFile('style.css')], ['home 1', 'p {} 2']);
      assert.deepEqual(await view(project), saved);
      assert.deepEqual(project.dialogs(), []);
    } finally {
      await project.close();
    }
  });

  test('undoing back to the saved text clears the file mark, the star and the badge', async () => {
    const project = await road.openProject('undo-to-saved', files);
    try {
      await editor(project).unlock();
      await editor(project).typeAtEnd('x');
      await poll(async () => (await view(project)).unsaved.length === 1, 'the edit marked');
      assert.deepEqual((await view(project)).unsaved, ['index.html']);
      await project.press('Control+z');
      await poll(async () => (await view(project)).unsaved.length === 0, 'the mark cleared by undo');
      assert.deepEqual(await view(project), saved);

      // After a save the saved text is the new one: undoing past it makes the file unsaved.
      await editor(project).typeAtEnd('y');
      await project.press('Control+s');
      await poll(async () => (await project.readFile('index.html')) === 'homey', 'the save');
      await project.press('Control+z');
      await poll(async () => (await view(project)).save === messages.saveButtonUnsaved, 'unsaved after undoing past the save');
      await project.press('Control+y');
      await poll(async () => (await view(project)).unsaved.length === 0, 'clean again at the saved text');
    } finally {
      await project.close();
    }
  });
});
