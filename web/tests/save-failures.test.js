// The reason line under each operation's alert and in the badge, from what each road
// rejects with.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  failureAlert,
  newProjectFailureReason,
  saveFailureAlert,
  saveFailureBadge,
  saveFailureReason,
} from '../src/base/save-failures.js';

// [operation, the general text (no known cause), the short first line above a reason]
const operations = [
  ['save', '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.', '파일을 디스크에 저장하지 못했습니다.'],
  ['create', '파일을 만들지 못했습니다. 폴더 접근 권한이 끊겼는지 확인해 주세요.', '파일을 만들지 못했습니다.'],
  ['rename', '파일 이름을 바꾸지 못했습니다. 같은 이름의 파일이 있거나 폴더 권한이 끊겼는지 확인해 주세요.', '파일 이름을 바꾸지 못했습니다.'],
  ['delete', '파일을 삭제하지 못했습니다. 폴더 권한이 끊겼거나 파일이 이미 사라졌는지 확인해 주세요.', '파일을 삭제하지 못했습니다.'],
];
// reason -> [its line, its badge]
const reasons = {
  diskFull: ['디스크 공간이 부족합니다. 필요 없는 파일을 지우거나 선생님께 알려 주세요.', '저장 실패 (디스크 공간 부족)'],
  quotaFull: ['이 계정에 허락된 저장 공간을 다 썼습니다. 필요 없는 파일을 지우거나 선생님께 알려 주세요.', '저장 실패 (저장 공간 한도 초과)'],
  folderGone: ['프로젝트 폴더를 찾을 수 없습니다.', '저장 실패 (폴더 없음)'],
  readOnly: ['이 폴더는 읽기 전용이라 바꿀 수 없습니다.', '저장 실패 (읽기 전용)'],
  notAllowed: ['이 폴더에 쓸 권한이 없습니다.', '저장 실패 (권한 없음)'],
  appFull: ['앱 저장 공간이 가득 찼어요. 다 만든 프로젝트를 [ZIP 압축]으로 내려받은 뒤 첫 화면에서 지워 주세요.', '저장 실패 (앱 저장 공간 부족)'],
};

const domException = (name) => new DOMException(`${name} message`, name);

// [what the operation rejected with, expected reason]
const cases = [
  // The host's texts.
  ['파일을 저장할 수 없습니다: No space left on device (os error 28)', 'diskFull'],
  ['폴더를 만들 수 없습니다: Disk quota exceeded (os error 122)', 'quotaFull'],
  ['프로젝트 폴더를 찾을 수 없습니다.', 'folderGone'],
  ['파일을 저장할 수 없습니다: No such file or directory (os error 2)', 'folderGone'],
  ['파일을 저장할 수 없습니다: Read-only file system (os error 30)', 'readOnly'],
  ['파일을 저장할 수 없습니다: Permission denied (os error 13)', 'notAllowed'],
  ['파일을 저장할 수 없습니다: Operation not permitted (os error 1)', 'notAllowed'],
  ['파일을 저장할 수 없습니다: Input/output error (os error 5)', null],
  ['파일을 저장할 수 없습니다: (os error 28) and more', null],
  ['(os error 280)', null],
  ['프로젝트 폴더를 찾을 수 없습니다. 다시 여세요', null],
  ['', null],
  // The browser's DOMExceptions.
  [domException('QuotaExceededError'), 'diskFull'],
  [domException('NotFoundError'), 'folderGone'],
  [domException('NoModificationAllowedError'), 'readOnly'],
  [domException('NotAllowedError'), 'notAllowed'],
  [domException('InvalidModificationError'), 'notAllowed'],
  [domException('AbortError'), null],
  [new TypeError('(os error 28)'), null],
  [new Error('index.html: 메모리에 글자 내용이 없습니다.'), null],
  [undefined, null],
  [null, null],
];

test("each road's rejection is told apart into the common reasons, or none", () => {
  for (const [error, reason] of cases) {
    assert.equal(saveFailureReason(error), reason, `${String(error?.name ?? error)}: ${String(error?.message ?? '')}`);
  }
});

test("every operation's alert: the general text for an unknown cause, the short line and the reason for a known one", () => {
  for (const [operation, general, short] of operations) {
    assert.equal(failureAlert(operation, null), general, operation);
    for (const [reason, [line]] of Object.entries(reasons)) {
      assert.equal(failureAlert(operation, reason), `${short}\n${line}`, `${operation}, ${reason}`);
    }
  }
  assert.equal(saveFailureAlert('diskFull'), failureAlert('save', 'diskFull'));
});

test('the badge names each reason, and none for an unknown cause', () => {
  assert.equal(saveFailureBadge(null), '저장 실패');
  for (const [reason, [, badge]] of Object.entries(reasons)) assert.equal(saveFailureBadge(reason), badge, reason);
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

test("a new project's failure names the host's text, a full storage (the app's own for a kept project), or nothing", () => {
  const cases = [
    ['폴더를 만들 수 없습니다: Disk quota exceeded (os error 122)', false, '폴더를 만들 수 없습니다: Disk quota exceeded (os error 122)'],
    [domException('QuotaExceededError'), true, reasons.appFull[0]],
    [domException('QuotaExceededError'), false, reasons.diskFull[0]],
    [domException('NotFoundError'), true, ''],
    [new Error('anything'), false, ''],
  ];
  for (const [error, kept, text] of cases) {
    assert.equal(newProjectFailureReason(error, kept), text, `${String(error?.name ?? error)}, kept: ${kept}`);
  }
});
