// The reason line under the save alert, from what each road rejects with.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { saveFailureAlert, saveFailureReason } from '../src/base/save-failures.js';

const general = '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.';
const lines = {
  diskFull: '디스크 공간이 부족합니다.',
  folderGone: '프로젝트 폴더를 찾을 수 없습니다.',
  notWritable: '이 폴더에는 쓸 수 없습니다.',
};

const domException = (name) => new DOMException(`${name} message`, name);

// [what the save rejected with, expected reason]
const cases = [
  // The host's texts.
  ['파일을 저장할 수 없습니다: No space left on device (os error 28)', 'diskFull'],
  ['폴더를 만들 수 없습니다: Disk quota exceeded (os error 122)', 'diskFull'],
  ['프로젝트 폴더를 찾을 수 없습니다.', 'folderGone'],
  ['파일을 저장할 수 없습니다: No such file or directory (os error 2)', 'folderGone'],
  ['파일을 저장할 수 없습니다: Permission denied (os error 13)', 'notWritable'],
  ['파일을 저장할 수 없습니다: Operation not permitted (os error 1)', 'notWritable'],
  ['파일을 저장할 수 없습니다: Read-only file system (os error 30)', 'notWritable'],
  ['파일을 저장할 수 없습니다: Input/output error (os error 5)', null],
  ['파일을 저장할 수 없습니다: (os error 28) and more', null],
  ['(os error 280)', null],
  ['프로젝트 폴더를 찾을 수 없습니다. 다시 여세요', null],
  ['', null],
  // The browser's DOMExceptions.
  [domException('QuotaExceededError'), 'diskFull'],
  [domException('NotFoundError'), 'folderGone'],
  [domException('NoModificationAllowedError'), 'notWritable'],
  [domException('NotAllowedError'), 'notWritable'],
  [domException('InvalidModificationError'), 'notWritable'],
  [domException('AbortError'), null],
  [new TypeError('(os error 28)'), null],
  [new Error('index.html: 메모리에 글자 내용이 없습니다.'), null],
  [undefined, null],
  [null, null],
];

test('each road\'s rejection is told apart into the three common reasons, or none', () => {
  for (const [error, reason] of cases) {
    assert.equal(saveFailureReason(error), reason, `${String(error?.name ?? error)}: ${String(error?.message ?? '')}`);
  }
});

test('the alert keeps the general text first and adds the reason line only for a known reason', () => {
  for (const [error, reason] of cases) {
    const expected = reason ? `${general}\n${lines[reason]}` : general;
    assert.equal(saveFailureAlert(saveFailureReason(error)), expected, String(error?.name ?? error));
  }
});

test('the host\'s text for a missing project folder is the one told as "folder gone"', () => {
  const header = readFileSync(
    resolve(dirname(fileURLToPath(import.meta.url)), '../../native/src/messages.h'),
    'utf8',
  );
  const hostText = /kFolderNotFound\s*=\s*"([^"]*)"/.exec(header)?.[1];
  assert.ok(hostText, 'kFolderNotFound in native/src/messages.h');
  assert.equal(saveFailureReason(hostText), 'folderGone');
});
