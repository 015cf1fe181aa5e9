// Backup slots in Chromium: saving the text files of a project into a slot, restoring them
// into the folder (OPFS directory handles), the refusals and the stop on a failed save.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  listOpfsFolder,
  pageDatabase,
  putStoredRecord,
  readOpfsFile,
  readStoredRecord,
  withPage,
} from './browser-harness.js';
import { jszipPath } from '../../web/vendor-paths.js';
import { dayOrTimeLabel } from '../../web/src/base/time-labels.js';
import {
  badge,
  editorText,
  listedFiles,
  openListedFile,
  openProjectFolder,
  typeAtEnd,
  waitFor,
  waitForDialogs,
  waitForEditorFile,
  writeBehindPage,
} from './editor-steps.js';
import { messages } from './views.js';

const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 255, 128, 7]);
const mp3 = Uint8Array.from([0x49, 0x44, 0x33, 0x04, 0xff, 0xfb, 0x90, 0x00]);

const project = {
  'index.html': '<h1>쿠키 게임</h1>\n<link rel="stylesheet" href="css/style.css">',
  'css/style.css': 'h1 { color: #ea580c; }',
  'notes.md': '# 메모',
  'data.json': '{"score": 3}',
  'img/logo.png': png,
  'sounds/pop.mp3': mp3,
};
const textPaths = ['index.html', 'css/style.css', 'data.json', 'notes.md'];

const readBackup = (page, id) => readStoredRecord(page, 'backups', id);
const putBackupRecord = (page, record) => putStoredRecord(page, 'backups', record);

const formatKo = (page, time) =>
  page.evaluate(
    (time) => new Date(time).toLocaleString('ko-KR', { dateStyle: 'short', timeStyle: 'short' }),
    time,
  );

const backupStatus = (page) => page.textContent('#backup-status');

// Choosing a slot makes the status line describe it.
async function chooseSlot(page, slot) {
  await page.selectOption('#backup-slot-select', slot);
  await waitFor(async () => (await backupStatus(page)).startsWith(`슬롯 ${slot}: `), `the status line of slot ${slot}`);
}

const slotLabels = (page) => page.$$eval('#backup-slot-select option', (options) => options.map((option) => option.textContent));


async function saveToSlot(page, slot) {
  await chooseSlot(page, slot);
  const before = await backupStatus(page);
  await page.click('#btn-save-backup');
  await waitFor(async () => (await backupStatus(page)) !== before, 'the backup status line');
}

// Removes an entry of the OPFS folder behind the page's back, as a pupil deleting it in the
// file manager would; the page's directory handle stays valid.
async function removeBehindPage(page, folder, path) {
  await page.evaluate(
    async ({ folder, path }) => {
      let handle = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder);
      const pieces = path.split('/');
      for (const piece of pieces.slice(0, -1)) handle = await handle.getDirectoryHandle(piece);
      await handle.removeEntry(pieces.at(-1), { recursive: true });
    },
    { folder, path },
  );
}

test('a backup keeps the text files in display order, under the project key and slot', async () => {
  await withPage(async (session) => {
    const { page } = session;
    await openProjectFolder(session, 'cookie-game', project);
    await saveToSlot(page, '2');

    const record = await readBackup(page, 'folder:cookie-game:slot:2');
    assert.ok(record, 'the record is stored under "folder:<name>:slot:<slot>"');
    assert.equal(record.projectKey, 'folder:cookie-game');
    assert.equal(record.slot, '2');
    assert.equal(record.projectName, 'cookie-game');
    assert.deepEqual(Object.keys(record.files), textPaths, 'text types only, index.html first');
    for (const path of textPaths) assert.equal(record.files[path], project[path]);
    assert.ok(Math.abs(Date.now() - record.savedAt) < 60000);

    const time = await formatKo(page, record.savedAt);
    assert.equal(await backupStatus(page), `슬롯 2에 4개 텍스트 파일 백업 완료 (${time})`);
    assert.equal(session.dialogs.length, 0);

    // Other slots and other projects have nothing.
    await chooseSlot(page, '1');
    await page.click('#btn-restore-backup');
    assert.deepEqual(await waitForDialogs(session, 1), {
      type: 'alert',
      message: '슬롯 1에 저장된 백업이 없습니다.',
    });
    await page.click('#btn-back-home');
    await openProjectFolder(session, 'space-game', { 'index.html': '<p>우주</p>' });
    await chooseSlot(page, '2');
    await page.click('#btn-restore-backup');
    assert.deepEqual(await waitForDialogs(session, 2), {
      type: 'alert',
      message: '슬롯 2에 저장된 백업이 없습니다.',
    });
  });
});

test('a restore asks line by line, then recreates deleted files with their folders', async () => {
  await withPage(async (session) => {
    const { page } = session;
    await openProjectFolder(session, 'cookie-game', project);
    await saveToSlot(page, '1');
    const record = await readBackup(page, 'folder:cookie-game:slot:1');

    // After the backup: a folder deleted, a file changed and a file added outside the page.
    await removeBehindPage(page, 'cookie-game', 'css');
    await writeBehindPage(page, 'cookie-game', 'index.html', '<h1>망가진 페이지</h1>');
    await writeBehindPage(page, 'cookie-game', 'later.txt', '백업 뒤에 만든 파일');
    // And an edit in memory of a file the backup holds: the restore overwrites it on purpose.
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '<p>저장 안 한 줄</p>');
    await waitFor(async () => (await page.textContent('#btn-save-file')) === '저장*', 'the unsaved mark');

    const question = [
      '슬롯 1 백업으로 되돌릴까요?',
      '',
      `저장 시각: ${await formatKo(page, record.savedAt)}`,
      '복원 파일:',
      '- index.html',
      '- css/style.css',
      '- data.json',
      '- notes.md',
      '',
      '현재 폴더의 같은 이름 파일은 백업 내용으로 덮어씁니다. 백업 이후 새로 만든 파일은 자동 삭제하지 않습니다.',
    ].join('\n');

    page.answerDialog = () => false;
    await page.click('#btn-restore-backup');
    assert.deepEqual(await waitForDialogs(session, 1), { type: 'confirm', message: question });
    assert.equal(await readOpfsFile(page, 'cookie-game', 'css/style.css'), null, 'no means no');

    page.answerDialog = () => true;
    await page.click('#btn-restore-backup');
    assert.deepEqual(await waitForDialogs(session, 2), { type: 'confirm', message: question });
    await waitFor(
      async () => (await backupStatus(page)) === '슬롯 1 백업 복원 완료 (4개 파일)',
      'the restore status line',
    );
    for (const path of textPaths) {
      assert.equal(
        (await readOpfsFile(page, 'cookie-game', path)).toString('utf8'),
        project[path],
        `${path} holds the backed-up text`,
      );
    }
    assert.deepEqual(await listOpfsFolder(page, 'cookie-game'), [
      'css/style.css',
      'data.json',
      'img/logo.png',
      'index.html',
      'later.txt',
      'notes.md',
      'sounds/pop.mp3',
    ]);
    assert.deepEqual(
      (await readOpfsFile(page, 'cookie-game', 'img/logo.png')).equals(Buffer.from(png)),
      true,
      'files outside the backup are left alone',
    );
    await waitFor(
      async () => (await listedFiles(page)).some((row) => row.path === 'css/style.css'),
      'the file list to show the restored file',
    );
    assert.equal((await badge(page)).text, ' 컴퓨터 파일에 저장 완료');
    assert.equal(await page.textContent('#btn-save-file'), messages.saveButton, 'the overwritten edit is no longer unsaved');
    assert.equal(await editorText(page), project['index.html'], 'the editor shows the restored text');
    assert.equal(session.dialogs.length, 2, 'no alert after a restore that worked');
  });
});

test('a restore whose write fails says so and keeps the files written before it', async () => {
  await withPage(async (session) => {
    const { page } = session;
    const small = {
      'index.html': '<p>원래 페이지</p>',
      'css/style.css': 'p { color: red; }',
      'notes.md': '원래 메모',
    };
    await openProjectFolder(session, 'blocked', small);
    await saveToSlot(page, '1');
    await writeBehindPage(page, 'blocked', 'index.html', '<p>바뀐 페이지</p>');
    await writeBehindPage(page, 'blocked', 'notes.md', '바뀐 메모');
    // A file now stands where the backup needs the folder css.
    await removeBehindPage(page, 'blocked', 'css');
    await writeBehindPage(page, 'blocked', 'css', '폴더가 아닌 파일');
    const statusBefore = await backupStatus(page);

    await page.click('#btn-restore-backup');
    const alert = await waitForDialogs(session, 2);
    assert.deepEqual(alert, {
      type: 'alert',
      message: '백업을 복원하지 못했습니다. 폴더 권한이나 파일 이름을 확인해 주세요.',
    });
    const disk = async (path) => (await readOpfsFile(page, 'blocked', path)).toString();
    assert.equal(await disk('index.html'), small['index.html'], 'written before the failure');
    assert.equal(await disk('notes.md'), '바뀐 메모', 'not reached after the failure');
    assert.equal(await disk('css'), '폴더가 아닌 파일');
    assert.equal(await backupStatus(page), statusBefore);
    assert.ok(
      session.logs.some((entry) => entry.type === 'error' && entry.text.startsWith('백업 복원 실패:')),
      'the error is logged under its label',
    );
  });
});

test('refusals: no linked project, nothing to back up, an empty backup', async () => {
  await withPage(async (session) => {
    const { page } = session;
    // Before any project the buttons refuse (they sit in the hidden workspace).
    await page.evaluate(() => document.getElementById('btn-save-backup').click());
    await page.evaluate(() => document.getElementById('btn-restore-backup').click());
    assert.deepEqual(
      (await waitForDialogs(session, 2)) && session.dialogs.map((dialog) => dialog.message),
      [
        '작업 백업은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
        '되돌리기는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
      ],
    );

    await openProjectFolder(
      session,
      'media-only',
      { 'photo.png': png, 'pop.mp3': mp3 },
      null,
    );
    await page.waitForSelector('#file-list .file-item');
    await page.click('#btn-save-backup');
    assert.deepEqual(await waitForDialogs(session, 3), {
      type: 'alert',
      message: '백업할 텍스트 파일이 없습니다.',
    });
    assert.equal(await readBackup(page, 'folder:media-only:slot:1'), null);

    // A record without files (or with none in it) has nothing to restore.
    await putBackupRecord(page, {
      id: 'folder:media-only:slot:3',
      projectKey: 'folder:media-only',
      slot: '3',
      projectName: 'media-only',
      savedAt: Date.now(),
      files: {},
    });
    await putBackupRecord(page, {
      id: 'folder:media-only:slot:2',
      projectKey: 'folder:media-only',
      slot: '2',
      projectName: 'media-only',
      savedAt: Date.now(),
    });
    for (const [slot, count] of [['3', 4], ['2', 5]]) {
      await chooseSlot(page, slot);
      await page.click('#btn-restore-backup');
      assert.deepEqual(await waitForDialogs(session, count), {
        type: 'alert',
        message: `슬롯 ${slot} 백업에 복원할 파일이 없습니다.`,
      });
    }
  });
});

test('unsaved changes: no stops, a failed save stops the backup, a good save goes first', async () => {
  await withPage(async (session) => {
    const { page } = session;
    await openProjectFolder(session, 'draft', { 'index.html': '<p>처음</p>' });
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '추가');
    await waitFor(async () => (await page.textContent('#btn-save-file')) === '저장*', 'the unsaved mark');
    const question = '저장되지 않은 변경 사항이 있습니다. 먼저 컴퓨터 파일에 저장한 뒤 백업할까요?';

    page.answerDialog = () => false;
    await page.click('#btn-save-backup');
    assert.deepEqual(await waitForDialogs(session, 1), { type: 'confirm', message: question });
    assert.equal((await readOpfsFile(page, 'draft', 'index.html')).toString(), '<p>처음</p>');

    // The file vanished from the folder: the save fails, and the backup stops after it.
    page.answerDialog = () => true;
    await removeBehindPage(page, 'draft', 'index.html');
    await page.click('#btn-save-backup');
    await waitForDialogs(session, 4);
    assert.deepEqual(
      session.dialogs.slice(1).map((dialog) => [dialog.type, dialog.message]),
      [
        ['confirm', question],
        ['alert', '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.'],
        ['alert', '저장이 끝나지 않아 백업을 멈췄습니다. 먼저 저장 상태를 확인해 주세요.'],
      ],
    );
    assert.equal(await readBackup(page, 'folder:draft:slot:1'), null, 'nothing stored');

    // With the file back, the save goes through first and the backup holds the edit.
    await writeBehindPage(page, 'draft', 'index.html', '<p>처음</p>');
    await page.click('#btn-save-backup');
    await waitFor(() => readBackup(page, 'folder:draft:slot:1'), 'the backup record');
    const saved = (await readOpfsFile(page, 'draft', 'index.html')).toString();
    assert.ok(saved.includes(messages.draftsOfferAdded), `the edit was saved first: ${saved}`);
    assert.equal((await readBackup(page, 'folder:draft:slot:1')).files['index.html'], saved);
    assert.equal(session.dialogs.length, 5);
  });
});

test('without a database the page goes on: empty list, backups refused, restores find nothing', async () => {
  await withPage(async (session) => {
    const { page, logs, url } = session;
    // A newer version of the database already exists, so the page's open fails. It is made
    // from another document of the same origin, where no page holds a connection that would
    // block the upgrade.
    await page.goto(`${url}${jszipPath}/jszip.min.js`);
    await page.evaluate(
      ({ name, version }) =>
        new Promise((resolve, reject) => {
          const request = indexedDB.open(name, version + 1);
          request.onsuccess = () => {
            request.result.close();
            resolve();
          };
          request.onerror = () => reject(request.error);
        }),
      pageDatabase,
    );
    await page.goto(`${url}/index.html`);
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    assert.ok(
      logs.some(
        (entry) =>
          entry.type === 'warning' &&
          entry.text.startsWith('IndexedDB를 열지 못했습니다. 최근 항목 기능이 작동하지 않습니다.'),
      ),
      'the console warning',
    );
    assert.equal(await page.locator('#recent-list > .empty-recent').count(), 1);

    await openProjectFolder(session, 'no-db', { 'index.html': '<p>db 없음</p>' });
    await page.click('#btn-save-backup');
    assert.deepEqual(await waitForDialogs(session, 1), {
      type: 'alert',
      message: '백업을 저장하지 못했습니다. 브라우저 저장소 상태를 확인해 주세요.',
    });
    assert.ok(
      logs.some((entry) => entry.type === 'error' && entry.text.includes('백업 저장소를 열 수 없습니다.')),
      'the reason is logged',
    );
    await page.click('#btn-restore-backup');
    assert.deepEqual(await waitForDialogs(session, 2), {
      type: 'alert',
      message: '슬롯 1에 저장된 백업이 없습니다.',
    });
    // Opening the folder wrote no card.
    await page.click('#btn-back-home');
    await page.waitForSelector('#recent-list > .empty-recent');
  });
});

test('an unsaved edit in a file that is not current goes into the backup from memory', async () => {
  await withPage(async (session) => {
    const { page } = session;
    await openProjectFolder(session, 'two-files', { 'index.html': '<p>a</p>', 'style.css': 'p {}' });
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '메모');
    await openListedFile(page, 'style.css');
    await waitForEditorFile(page, 'style.css');

    page.answerDialog = () => true;
    await page.click('#btn-save-backup');
    await waitFor(() => readBackup(page, 'folder:two-files:slot:1'), 'the backup record');
    const record = await readBackup(page, 'folder:two-files:slot:1');
    assert.ok(record.files['index.html'].includes('메모'), 'the edit is backed up from memory');
    assert.deepEqual(
      session.dialogs.map((dialog) => dialog.type),
      ['confirm'],
      'saving the current file was enough; no stop alert',
    );
    assert.equal((await readOpfsFile(page, 'two-files', 'index.html')).toString(), '<p>a</p>');
  });
});

test('each slot says whether it holds a backup and from when; a used slot is overwritten only when the pupil agrees', async () => {
  await withPage(async (session) => {
    const { page } = session;
    // A backup from another year waits in slot 3 before the project opens.
    await page.waitForFunction(() => document.readyState === 'complete');
    const old = new Date(2024, 2, 5, 10, 0).getTime();
    await putBackupRecord(page, {
      id: 'folder:cookie-game:slot:3',
      projectKey: 'folder:cookie-game',
      slot: '3',
      projectName: 'cookie-game',
      savedAt: old,
      files: { 'index.html': '<p>옛날</p>' },
    });
    await openProjectFolder(session, 'cookie-game', project);
    await waitFor(async () => (await slotLabels(page))[2] !== '슬롯 3', 'the slot labels');
    assert.deepEqual(await slotLabels(page), ['슬롯 1 · 비어 있음', '슬롯 2 · 비어 있음', '슬롯 3 · 2024년 3월 5일 저장']);
    assert.match(await backupStatus(page), /^슬롯 1: 비어 있습니다\./);

    await saveToSlot(page, '1');
    const first = await readBackup(page, 'folder:cookie-game:slot:1');
    const firstLabel = dayOrTimeLabel(first.savedAt);
    assert.match(firstLabel, /^\d\d:\d\d$/);
    assert.deepEqual(await slotLabels(page), [`슬롯 1 · ${firstLabel} 저장`, '슬롯 2 · 비어 있음', '슬롯 3 · 2024년 3월 5일 저장']);

    await chooseSlot(page, '3');
    assert.equal(await backupStatus(page), `슬롯 3: 텍스트 파일 1개 백업 (${await formatKo(page, old)})`);
    await chooseSlot(page, '2');
    assert.match(await backupStatus(page), /^슬롯 2: 비어 있습니다\./);

    // Slot 1 again: asked first; no keeps the backup as it was.
    await chooseSlot(page, '1');
    page.answerDialog = () => false;
    await page.click('#btn-save-backup');
    const question = `슬롯 1에 ${firstLabel} 백업이 있습니다. 덮어쓸까요?`;
    assert.deepEqual(await waitForDialogs(session, 1), { type: 'confirm', message: question });
    assert.deepEqual(await readBackup(page, 'folder:cookie-game:slot:1'), first);

    // Yes overwrites; an empty slot is never asked about.
    page.answerDialog = () => true;
    await page.click('#btn-save-backup');
    assert.deepEqual(await waitForDialogs(session, 2), { type: 'confirm', message: question });
    await waitFor(async () => (await readBackup(page, 'folder:cookie-game:slot:1')).savedAt !== first.savedAt, 'the new backup');
    await saveToSlot(page, '2');
    assert.equal(session.dialogs.length, 2, 'no question for an empty slot');
    assert.match((await slotLabels(page))[1], /^슬롯 2 · \d\d:\d\d 저장$/);

    // Another project has slots of its own.
    await page.click('#btn-back-home');
    await openProjectFolder(session, 'space-game', { 'index.html': '<p>우주</p>' });
    await waitFor(async () => (await slotLabels(page)).every((label) => label.endsWith('비어 있음')), 'empty slots of the other project');
  });
});
