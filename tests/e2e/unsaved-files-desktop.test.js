// Every unsaved file in view in the window: three files edited with real keys are all
// marked, 모두 저장 writes them, Save and the badge tell about the open file, and undoing
// back to the saved text clears the mark.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pageEval } from './desktop-harness.js';
import { keys, openWindowProject, typeKeys, until, waitForWindowEditorFile, webDriverClick, windowTypeAtEnd } from './window-steps.js';

const files = { 'index.html': 'home', 'script.js': 'let a;', 'style.css': 'p {}' };

const view = (session) =>
  pageEval(session, () => ({
    save: document.getElementById('btn-save-file').textContent,
    saveAll: document.getElementById('btn-save-all').classList.contains('hidden') ? null : document.getElementById('btn-save-all').textContent,
    badge: document.getElementById('sync-status').textContent.trim(),
    unsaved: [...document.querySelectorAll('#file-list .file-item.unsaved .file-name')].map((name) => name.textContent),
  }));

async function edit(session, path, text) {
  await webDriverClick(session, `#file-list .file-item .file-name[title="${path}"]`);
  await waitForWindowEditorFile(session, path);
  await windowTypeAtEnd(session, text);
}

test('in the window three unsaved files are marked, 모두 저장 writes them, and undo to the saved text clears a mark', async () => {
  const opened = await openWindowProject('three-unsaved', files);
  const { session, folder } = opened;
  const disk = (path) => readFileSync(join(folder, path), 'utf8');
  try {
    await webDriverClick(session, '#btn-toggle-edit');
    await windowTypeAtEnd(session, ' 1');
    await edit(session, 'style.css', ' 2');
    await edit(session, 'script.js', ' 3');
    await until(async () => (await view(session)).unsaved.length === 3, 'three marks');
    assert.deepEqual(await view(session), {
      save: '저장*',
      saveAll: '모두 저장',
      badge: '변경 사항 저장 필요',
      unsaved: ['index.html', 'script.js', 'style.css'],
    });

    await webDriverClick(session, '#btn-save-file');
    await until(() => disk('script.js') === 'let a; 3', 'script.js on disk');
    await until(async () => (await view(session)).unsaved.length === 2, 'two marks left');
    assert.deepEqual(await view(session), {
      save: '저장',
      saveAll: '모두 저장',
      badge: '컴퓨터 파일에 저장 완료',
      unsaved: ['index.html', 'style.css'],
    });

    await webDriverClick(session, '#btn-save-all');
    await until(async () => (await view(session)).unsaved.length === 0, 'every mark gone');
    assert.deepEqual([disk('index.html'), disk('style.css')], ['home 1', 'p {} 2']);
    assert.deepEqual(await view(session), { save: '저장', saveAll: null, badge: '컴퓨터 파일에 저장 완료', unsaved: [] });

    await windowTypeAtEnd(session, 'x');
    await until(async () => (await view(session)).save === '저장*', 'the edit marked');
    await typeKeys(session, [[keys.control, 'z']]);
    await until(async () => (await view(session)).unsaved.length === 0, 'the mark cleared by undo');
    assert.deepEqual(await view(session), { save: '저장', saveAll: null, badge: '컴퓨터 파일에 저장 완료', unsaved: [] });
  } finally {
    await opened.close();
  }
});
