// The edit lock, saving and the unsaved-edit marks on the browser road (OPFS folders in
// Chromium): what the pupil sees in the badge and on the Save button, and what reaches disk.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  closeSharedBrowser,
  pageSettled,
  previewFrame,
  previewText,
  readOpfsFile,
  withPage,
} from './browser-harness.js';
import {
  badge,
  diskText,
  editorText,
  listedFiles,
  openListedFile,
  saveButtonText,
  typeAtEnd,
  waitFor,
  waitForDialogs,
  waitForEditorFile,
  withProject,
} from './editor-steps.js';
import { messages } from './views.js';

after(closeSharedBrowser);

const savedBadge = { text: ' 컴퓨터 파일에 저장 완료', className: 'status-badge green' };
const unsavedBadge = { text: ' 변경 사항 저장 필요', className: 'status-badge orange' };
const idleBadge = { text: ' 코드 보호 및 서버 대기 중', className: 'status-badge green' };
// A failed save's badge: its cause in brackets, or none.
const errorBadge = (cause) => ({ text: cause ? ` 저장 실패 (${cause})` : ' 저장 실패', className: 'status-badge red' });
// The general text when the cause is unknown; a short first line above a known cause's line.
const saveFailedAlert = (reason) => ({
  type: 'alert',
  message: reason
    ? `파일을 디스크에 저장하지 못했습니다.\n${reason}`
    : '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.',
});
const readOnly = '이 폴더는 읽기 전용이라 바꿀 수 없습니다.';
const lockQuestion =
  '저장되지 않은 변경 사항이 있습니다. 지금 컴퓨터 파일에 저장하고 잠글까요?';

async function assertBadge(page, expected, why) {
  const shown = await badge(page);
  assert.deepEqual(
    { text: shown.text, className: shown.className },
    expected,
    `badge ${why}`,
  );
  assert.equal(shown.dot, `status-dot ${expected.className.split(' ')[1]}`, `dot ${why}`);
}

async function waitForDisk(page, folder, path, text) {
  await waitFor(async () => (await diskText(page, folder, path)) === text, `${path} on disk`);
}

test('unlocking shows the unsaved badge at once; locking without edits returns to idle', async () => {
  await withProject('lock-plain', { 'index.html': '<p>hi</p>' }, async ({ page, dialogs }) => {
    assert.ok(await page.isHidden('#btn-save-file'), 'Save is hidden while locked');
    assert.ok(
      await page.evaluate(() =>
        document.getElementById('monaco-editor-container').classList.contains('read-only-mask'),
      ),
    );
    await page.click('#btn-toggle-edit');
    await assertBadge(page, unsavedBadge, 'right after unlocking');
    assert.equal(await page.textContent('#btn-toggle-edit'), messages.lockButton);
    assert.match(await page.getAttribute('#btn-toggle-edit', 'class'), /btn-danger/);
    assert.ok(await page.isVisible('#btn-save-file'));
    assert.equal(await saveButtonText(page), messages.saveButton);

    await page.click('#btn-toggle-edit');
    await assertBadge(page, idleBadge, 'after locking without edits');
    assert.equal(await page.textContent('#btn-toggle-edit'), messages.unlockButton);
    assert.match(await page.getAttribute('#btn-toggle-edit', 'class'), /btn-secondary/);
    assert.ok(await page.isHidden('#btn-save-file'));
    assert.deepEqual(dialogs, [], 'locking without edits asks nothing');
  });
});

test('typing marks the file dirty and Ctrl+S in the editor writes it to disk', async () => {
  await withProject('ctrl-s', { 'index.html': '<p>hi</p>' }, async ({ page, logs }) => {
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '<b>새 글</b>');
    assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);
    assert.equal(
      await page.evaluate(() => document.getElementById('btn-save-file').style.backgroundColor),
      'rgb(194, 65, 12)',
    );
    await assertBadge(page, unsavedBadge, 'after typing');
    assert.equal(await diskText(page, 'ctrl-s', 'index.html'), '<p>hi</p>', 'nothing written yet');

    await page.keyboard.press('Control+s');
    await waitForDisk(page, 'ctrl-s', 'index.html', '<p>hi</p><b>새 글</b>');
    await waitFor(async () => (await saveButtonText(page)) === '저장', 'the Save button to clear');
    await assertBadge(page, savedBadge, 'after Ctrl+S');
    assert.equal(
      await page.evaluate(() => document.getElementById('btn-save-file').style.backgroundColor),
      '',
    );
    assert.ok(
      logs.some(
        (line) =>
          line.type === 'log' &&
          line.text === '[Manual Save] "index.html" 파일이 디스크에 성공적으로 보관되었습니다.',
      ),
      JSON.stringify(logs),
    );
  });
});

test('the Save button writes the current file', async () => {
  await withProject('save-button', { 'index.html': 'a', 'style.css': 'p {}' }, async ({ page }) => {
    await page.click('#btn-toggle-edit');
    await openListedFile(page, 'style.css');
    await waitForEditorFile(page, 'style.css');
    await typeAtEnd(page, '\nh1 {}');
    await page.click('#btn-save-file');
    await waitForDisk(page, 'save-button', 'style.css', 'p {}\nh1 {}');
    assert.equal(await diskText(page, 'save-button', 'index.html'), 'a');
  });
});

// Wherever the focus is, Ctrl+S saves the current file and the browser's "save page" stays
// shut: outside the editor (the file list's rows take no focus; opening one gives it to the
// editor) and in the previewed page in its frame.
for (const [where, focus] of [
  ['the page outside the editor', (page) => page.evaluate(() => document.activeElement?.blur())],
  ['the preview frame', (page) => page.frameLocator('#preview-frame').locator('body').click()],
]) {
  test(`Ctrl+S in ${where} saves the current file`, async () => {
    const folder = `save-from-${where.split(' ').pop()}`;
    await withProject(folder, { 'index.html': '<p>hi</p>' }, async ({ page }) => {
      await page.click('#btn-toggle-edit');
      await typeAtEnd(page, '<b>more</b>');
      await waitFor(
        async () => (await previewText(page)) === 'himore',
        'the preview showing the edit',
      );
      await focus(page);
      // Listeners after the page's own, in the app's page and in the pupil's (another
      // origin): they see whether the key was kept from the browser.
      const frame = await previewFrame(page);
      const listen = () => {
        window.__saveKeyKept = null;
        window.addEventListener('keydown', (event) => {
          if (event.code === 'KeyS') window.__saveKeyKept = event.defaultPrevented;
        });
      };
      await page.evaluate(listen);
      await frame.evaluate(listen);
      const keyKept = async () => (await page.evaluate(() => window.__saveKeyKept)) ?? (await frame.evaluate(() => window.__saveKeyKept));
      await page.keyboard.press('Control+s');
      await waitFor(async () => (await keyKept()) !== null, 'the key seen');
      assert.equal(await keyKept(), true, 'the key is kept from the browser');
      await waitForDisk(page, folder, 'index.html', '<p>hi</p><b>more</b>');
      await waitFor(async () => (await saveButtonText(page)) === '저장', 'the Save button to clear');
    });
  });
}

test('Ctrl+S on the home view does nothing, and the browser keeps its save-page dialog shut there too', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    await page.evaluate(() => {
      window.__saveKeyKept = null;
      window.addEventListener('keydown', (event) => {
        if (event.code === 'KeyS') window.__saveKeyKept = event.defaultPrevented;
      });
    });
    await page.keyboard.press('Control+s');
    await waitFor(() => page.evaluate(() => window.__saveKeyKept !== null), 'the key seen');
    assert.equal(await page.evaluate(() => window.__saveKeyKept), true);
    assert.equal(await page.isVisible('#home-view'), true);
    assert.deepEqual(dialogs, []);
  });
});

test('typing into the locked editor says why, in the text area, without a dialog', async () => {
  await withProject('locked-typing', { 'index.html': 'keep' }, async ({ page, dialogs }) => {
    await page.click('#monaco-editor-container .view-lines');
    await page.keyboard.type('x');
    await page.waitForSelector('#editor-locked-hint:not(.hidden)');
    assert.equal(
      (await page.textContent('#editor-locked-hint')).trim(),
      '코드를 고치려면 먼저 [코드 수정] 버튼을 눌러 주세요.',
    );
    assert.equal(await editorText(page), 'keep');
    assert.deepEqual(dialogs, []);
  });
});

test('Ctrl+S while editing is locked writes nothing', async () => {
  await withProject('locked-save', { 'index.html': 'keep' }, async ({ page, logs }) => {
    await page.click('#monaco-editor-container .view-lines');
    await page.keyboard.type('typed while locked');
    await page.keyboard.press('Control+s');
    await pageSettled(page);
    assert.equal(await editorText(page), 'keep', 'a locked editor takes no typing');
    assert.equal(await diskText(page, 'locked-save', 'index.html'), 'keep');
    assert.ok(!logs.some((line) => line.text.startsWith('[Manual Save]')));
  });
});

const lockCases = [
  { folder: 'lock-yes', answer: true, failWrite: false, disk: 'xyz', badge: savedBadge, stillUnsaved: false, locked: true },
  // "Not now": the editor stays unlocked with its edit, still unsaved.
  { folder: 'lock-no', answer: false, failWrite: false, disk: 'x', badge: unsavedBadge, stillUnsaved: true, locked: false },
  // The edit is still only in memory, so the file keeps its unsaved mark after locking.
  { folder: 'lock-yes-fails', answer: true, failWrite: true, disk: 'x', badge: errorBadge('읽기 전용'), stillUnsaved: true, locked: true },
];

for (const { folder, answer, failWrite, disk, badge: expectedBadge, stillUnsaved, locked } of lockCases) {
  test(`locking with unsaved edits asks; ${folder}`, async () => {
    await withProject(folder, { 'index.html': 'x' }, async (session) => {
      const { page, dialogs } = session;
      page.answerDialog = () => answer;
      await page.click('#btn-toggle-edit');
      await typeAtEnd(page, 'yz');
      if (failWrite) {
        await page.evaluate(() => {
          FileSystemFileHandle.prototype.createWritable = async () => {
            throw new DOMException('write refused', 'NoModificationAllowedError');
          };
        });
      }
      await page.click('#btn-toggle-edit');
      assert.deepEqual(await waitForDialogs(session, 1), { type: 'confirm', message: lockQuestion });
      assert.equal(await page.isHidden('#btn-save-file'), locked, 'Save is hidden exactly when locked');
      if (failWrite) {
        assert.deepEqual(await waitForDialogs(session, 2), saveFailedAlert(readOnly));
      } else if (answer) {
        await waitForDisk(page, folder, 'index.html', disk);
      } else {
        await pageSettled(page);
      }
      await waitFor(async () => (await badge(page)).className === expectedBadge.className, 'the badge');
      await assertBadge(page, expectedBadge, 'after locking');
      assert.equal(await diskText(page, folder, 'index.html'), disk);
      assert.equal(await saveButtonText(page), stillUnsaved ? messages.saveButtonUnsaved : messages.saveButton);
      assert.deepEqual(
        (await listedFiles(page)).map((row) => row.unsaved),
        [stillUnsaved],
      );
      assert.equal(dialogs.length, failWrite ? 2 : 1);
      assert.equal(await editorText(page), 'xyz', 'the edit stays in memory');
      // Locked again, the editor is read-only; left unlocked, it still takes typing.
      await page.click('#monaco-editor-container .view-lines');
      await page.keyboard.press('Control+End');
      await page.keyboard.type('q');
      assert.equal(await editorText(page), locked ? 'xyz' : 'xyzq');
    });
  });
}

test('a failed save keeps the file dirty and shows the error badge and alert', async () => {
  await withProject('save-fails', { 'index.html': 'x', 'b.html': 'b' }, async (session) => {
    const { page, logs } = session;
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '!');
    // The file disappears from the folder behind the page's back: its handle is gone. The
    // folder is still there, so the alert does not say it is missing.
    await page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      const folder = await root.getDirectoryHandle('save-fails');
      await folder.removeEntry('index.html');
    });
    await page.keyboard.press('Control+s');
    assert.deepEqual(await waitForDialogs(session, 1), saveFailedAlert());
    await assertBadge(page, errorBadge(null), 'after the failed save');
    assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);
    assert.ok(logs.some((line) => line.type === 'error' && line.text.startsWith('수동 저장 오류:')));
    assert.equal(await editorText(page), 'x!');
  });
});

test('a failed write through the handle is logged by the writer and by the save', async () => {
  await withProject('write-fails', { 'index.html': 'x' }, async (session) => {
    const { page, logs } = session;
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '!');
    await page.evaluate(() => {
      FileSystemFileHandle.prototype.createWritable = async () => {
        throw new DOMException('write refused', 'NoModificationAllowedError');
      };
    });
    await page.click('#btn-save-file');
    assert.deepEqual(await waitForDialogs(session, 1), saveFailedAlert(readOnly));
    const errors = logs.filter((line) => line.type === 'error').map((line) => line.text);
    assert.ok(errors.some((text) => text.startsWith('파일 쓰기 오류:')), errors.join('\n'));
    assert.ok(errors.some((text) => text.startsWith('수동 저장 오류:')), errors.join('\n'));
    await assertBadge(page, errorBadge('읽기 전용'), 'after the failed write');
    assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);
  });
});

test('locking settles the current file only: edits in another file keep their mark and survive a reload', async () => {
  const files = { 'index.html': 'home', 'style.css': 'p {}' };
  await withProject('lock-other', files, async (session) => {
    const { page } = session;
    page.answerDialog = () => false;
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, ' edited');
    await openListedFile(page, 'style.css');
    await waitForEditorFile(page, 'style.css');

    await page.click('#btn-toggle-edit');
    assert.deepEqual(await waitForDialogs(session, 1), { type: 'confirm', message: lockQuestion });
    assert.deepEqual(
      (await listedFiles(page)).filter((row) => row.unsaved).map((row) => row.path),
      ['index.html'],
    );
    // "Not now" leaves the editor unlocked; the badge tells about the open file, which is as
    // in its folder, and the list marks the other.
    await assertBadge(page, savedBadge, 'with style.css clean and index.html unsaved');

    // Creating a file reloads the map from the folder; the edit must stay in memory.
    await page.click('#btn-add-script-file');
    await waitForEditorFile(page, 'script.js');
    await openListedFile(page, 'index.html');
    await waitForEditorFile(page, 'index.html');
    assert.equal(await editorText(page), 'home edited');
    await assertBadge(page, unsavedBadge, 'with index.html open again');
    assert.equal(await diskText(page, 'lock-other', 'index.html'), 'home');
  });
});

test('edits in a file that is not current survive saving another file, creating a file and switching', async () => {
  const files = { 'index.html': 'home', 'style.css': 'p {}' };
  await withProject('two-dirty', files, async (session) => {
    const { page } = session;
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, ' edited');

    await openListedFile(page, 'style.css');
    await waitForEditorFile(page, 'style.css');
    assert.equal(await saveButtonText(page), messages.saveButton, 'Save tells about the file in view');
    await assertBadge(page, savedBadge, 'style.css is as in its folder');
    await typeAtEnd(page, ' h1 {}');
    await page.keyboard.press('Control+s');
    await waitForDisk(page, 'two-dirty', 'style.css', 'p {} h1 {}');
    assert.equal(await diskText(page, 'two-dirty', 'index.html'), 'home', 'only the shown file is written');
    assert.equal(await saveButtonText(page), messages.saveButton, 'style.css is saved');
    await assertBadge(page, savedBadge, 'style.css is saved, whatever index.html holds');
    assert.deepEqual(
      (await listedFiles(page)).map(({ path, unsaved }) => [path, unsaved]),
      [
        ['index.html', true],
        ['style.css', false],
      ],
    );

    // Creating a file reloads the map from the folder; the edit must stay in memory.
    await page.click('#btn-add-script-file');
    await waitForEditorFile(page, 'script.js');
    await openListedFile(page, 'index.html');
    await waitForEditorFile(page, 'index.html');
    assert.equal(await editorText(page), 'home edited');
    assert.equal(await saveButtonText(page), messages.saveButtonUnsaved);

    // Another file becomes dirty; saving index.html leaves the flag set for it.
    await openListedFile(page, 'script.js');
    await waitForEditorFile(page, 'script.js');
    await typeAtEnd(page, 'let a;');
    await openListedFile(page, 'index.html');
    await waitForEditorFile(page, 'index.html');
    await page.keyboard.press('Control+s');
    await waitForDisk(page, 'two-dirty', 'index.html', 'home edited');
    assert.equal(await saveButtonText(page), messages.saveButton, 'index.html is saved');
    await assertBadge(page, savedBadge, 'index.html is saved; the list marks script.js');
    assert.deepEqual(
      (await listedFiles(page)).filter((row) => row.unsaved).map((row) => row.path),
      ['script.js'],
    );

    // Closing the window still warns.
    await page.close({ runBeforeUnload: true });
    const warning = await waitForDialogs(session, 1);
    assert.equal(warning.type, 'beforeunload');
  });
});

test('images show in the viewer and a sound file is never written by Save', async () => {
  const sound = Buffer.from([0x49, 0x44, 0x33, 0x04, 0x00, 0xff, 0xfe, 0x80, 0x00, 0xc3]);
  const png = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
    'base64',
  );
  const files = { 'index.html': 'x', 'cat.png': png, 'song.mp3': sound };
  await withProject('media', files, async (session) => {
    const { page, logs } = session;
    await openListedFile(page, 'cat.png');
    await page.waitForSelector('#image-preview-container:not(.hidden) .image-viewer img');
    assert.ok(await page.isHidden('#editor-container'));
    const viewer = await page.evaluate(() => {
      const box = document.querySelector('#image-preview-container .image-viewer');
      const image = box.querySelector('img');
      return {
        title: box.querySelector('.image-viewer-title').textContent,
        alt: image.alt,
        blob: image.src.startsWith('blob:'),
      };
    });
    assert.deepEqual(viewer, { title: 'cat.png', alt: 'cat.png', blob: true });
    await page.waitForFunction(() => document.querySelector('.image-viewer img').naturalWidth === 1);

    await page.click('#btn-editor-undo');
    assert.deepEqual(await waitForDialogs(session, 1), {
      type: 'alert',
      message: '코드 파일을 열었을 때 사용할 수 있습니다.',
    });

    await page.click('#btn-toggle-edit');
    await openListedFile(page, 'song.mp3');
    await waitFor(async () => (await page.textContent('#active-tab-name')) === 'song.mp3', 'song.mp3');
    await page.click('#btn-save-file');
    await page.keyboard.press('Control+s');
    await pageSettled(page);
    assert.deepEqual(await readOpfsFile(page, 'media', 'song.mp3'), sound);
    assert.ok(!logs.some((line) => line.text.startsWith('[Manual Save]')));
  });
});

test('undo and redo need an unlocked code file and then act on the editor', async () => {
  await withProject('undo', { 'index.html': 'abc' }, async (session) => {
    const { page } = session;
    await page.click('#btn-editor-undo');
    assert.deepEqual(await waitForDialogs(session, 1), {
      type: 'alert',
      message: '먼저 코드 수정 버튼을 눌러 편집을 켜주세요.',
    });
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, 'd');
    await page.click('#btn-editor-undo');
    assert.equal(await editorText(page), 'abc');
    await page.click('#btn-editor-redo');
    assert.equal(await editorText(page), 'abcd');
    assert.equal(session.dialogs.length, 1);
  });
});
