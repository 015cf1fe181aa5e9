// Save failures on the browser road say why: the general alert, then one line for a full
// disk, a project folder that is gone, or a folder that cannot be written. The badge is the
// same for all of them.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser } from './browser-harness.js';
import { badge, saveButtonText, typeAtEnd, waitForDialogs, withProject } from './editor-steps.js';

after(closeSharedBrowser);

const general = '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.';

// [DOMException the write throws, the line under the general text (null: none)]
const refusedWrites = [
  ['QuotaExceededError', '디스크 공간이 부족합니다.'],
  ['NoModificationAllowedError', '이 폴더에는 쓸 수 없습니다.'],
  ['NotAllowedError', '이 폴더에는 쓸 수 없습니다.'],
  ['InvalidModificationError', '이 폴더에는 쓸 수 없습니다.'],
  ['AbortError', null],
];

async function saveAfterEdit(page) {
  await page.click('#btn-toggle-edit');
  await typeAtEnd(page, '!');
  await page.click('#btn-save-file');
}

async function assertFailedSave(session, reason, why) {
  const alert = await waitForDialogs(session, 1);
  assert.deepEqual(alert, { type: 'alert', message: reason ? `${general}\n${reason}` : general }, why);
  assert.equal((await badge(session.page)).text.trim(), '저장 실패 (권한 없음)', `badge: ${why}`);
  assert.equal(await saveButtonText(session.page), '저장*', `still unsaved: ${why}`);
}

for (const [name, reason] of refusedWrites) {
  test(`a write refused with ${name} names ${reason ?? 'no cause'}`, async () => {
    await withProject(`refused-${name}`, { 'index.html': 'x' }, async (session) => {
      await session.page.evaluate((exceptionName) => {
        FileSystemFileHandle.prototype.createWritable = async () => {
          throw new DOMException('write refused', exceptionName);
        };
      }, name);
      await saveAfterEdit(session.page);
      await assertFailedSave(session, reason, name);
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
    await assertFailedSave(session, '프로젝트 폴더를 찾을 수 없습니다.', 'the folder removed');
  });
});
