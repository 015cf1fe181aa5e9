// Failures on the browser road say why: a save's alert, the badge and the alert of each file
// operation (create, rename, delete) name a full disk, a read-only folder, a refused
// permission or a project folder that is gone, each with its own line.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser } from './browser-harness.js';
import { badge, saveButtonText, typeAtEnd, waitForDialogs, withProject } from './editor-steps.js';
import { messages } from './views.js';

after(closeSharedBrowser);

// [operation, first line when a cause is known, the whole text when none is]
const leads = {
  save: ['파일을 디스크에 저장하지 못했습니다.', '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.'],
  create: ['파일을 만들지 못했습니다.', '파일을 만들지 못했습니다. 폴더 접근 권한이 끊겼는지 확인해 주세요.'],
  rename: ['파일 이름을 바꾸지 못했습니다.', '파일 이름을 바꾸지 못했습니다. 같은 이름의 파일이 있거나 폴더 권한이 끊겼는지 확인해 주세요.'],
  delete: ['파일을 삭제하지 못했습니다.', '파일을 삭제하지 못했습니다. 폴더 권한이 끊겼거나 파일이 이미 사라졌는지 확인해 주세요.'],
};
const alertOf = (operation, line) => (line ? `${leads[operation][0]}\n${line}` : leads[operation][1]);

// [DOMException every write and removal throws, the line under the first (null: none), the badge]
const refusals = [
  ['QuotaExceededError', '디스크 공간이 부족합니다. 필요 없는 파일을 지우거나 선생님께 알려 주세요.', '저장 실패 (디스크 공간 부족)'],
  ['NoModificationAllowedError', '이 폴더는 읽기 전용이라 바꿀 수 없습니다.', '저장 실패 (읽기 전용)'],
  ['NotAllowedError', '이 폴더에 쓸 권한이 없습니다.', '저장 실패 (권한 없음)'],
  ['InvalidModificationError', '이 폴더에 쓸 권한이 없습니다.', '저장 실패 (권한 없음)'],
  ['AbortError', null, '저장 실패'],
];

async function saveAfterEdit(page) {
  await page.click('#btn-toggle-edit');
  await typeAtEnd(page, '!');
  await page.click('#btn-save-file');
}

async function assertFailedSave(session, count, line, badgeText, why) {
  const alert = await waitForDialogs(session, count);
  assert.deepEqual(alert, { type: 'alert', message: alertOf('save', line) }, why);
  assert.equal((await badge(session.page)).text.trim(), badgeText, `badge: ${why}`);
  assert.equal(await saveButtonText(session.page), messages.saveButtonUnsaved, `still unsaved: ${why}`);
}

for (const [name, line, badgeText] of refusals) {
  test(`writes and removals refused with ${name}: every alert and the badge name ${line ?? 'no cause'}`, async () => {
    await withProject(`refused-${name}`, { 'index.html': 'x' }, async (session) => {
      const { page, dialogs } = session;
      await page.evaluate((exceptionName) => {
        const refuse = async () => {
          throw new DOMException('refused', exceptionName);
        };
        FileSystemFileHandle.prototype.createWritable = refuse;
        FileSystemDirectoryHandle.prototype.removeEntry = refuse;
        // Chromium moves a file of its own file system in one step.
        FileSystemFileHandle.prototype.move = refuse;
      }, name);
      page.answerDialog = (dialog) => (dialog.type() === 'prompt' ? 'home.html' : true);

      await page.click('#btn-add-style-file');
      assert.deepEqual(await waitForDialogs(session, 1), { type: 'alert', message: alertOf('create', line) }, 'create');
      await page.click('#btn-rename-file');
      assert.deepEqual(await waitForDialogs(session, 3), { type: 'alert', message: alertOf('rename', line) }, 'rename');
      await page.click('#btn-delete-file');
      assert.deepEqual(await waitForDialogs(session, 5), { type: 'alert', message: alertOf('delete', line) }, 'delete');
      assert.deepEqual(dialogs.map(({ type }) => type), ['alert', 'prompt', 'alert', 'confirm', 'alert']);

      await saveAfterEdit(page);
      await assertFailedSave(session, 6, line, badgeText, name);
    });
  });
}

test('a project folder removed behind the page is named as not found', async () => {
  await withProject('folder-removed', { 'index.html': 'x', 'b.css': 'b' }, async (session) => {
    await session.page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      await root.removeEntry('folder-removed', { recursive: true });
    });
    await saveAfterEdit(session.page);
    await assertFailedSave(session, 1, '프로젝트 폴더를 찾을 수 없습니다.', '저장 실패 (폴더 없음)', 'the folder removed');
  });
});
