// Creating, renaming and deleting files on the browser road (OPFS folders in Chromium):
// the name rules, every refusal with its exact text, what reaches the folder, and which
// file is shown afterwards.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  closeSharedBrowser,
  listOpfsFolder,
  openFolderThroughModal,
  openPage,
  pageSettled,
  previewFrame,
  readOpfsFile,
} from './browser-harness.js';
import {
  diskText,
  editorText,
  listedFiles,
  mapThroughZip,
  openListedFile,
  openProjectFolder,
  typeAtEnd,
  waitFor,
  waitForDialogs,
  waitForEditorFile,
  withProject,
  writeBehindPage,
} from './editor-steps.js';
import { messages } from './views.js';

after(closeSharedBrowser);

const ruleMessages = {
  blanks: '파일 이름 앞뒤에 빈칸을 넣지 말아 주세요.',
  backslash: '폴더는 \\ 대신 / 로 나누어 적어 주세요. 예: images/고양이.png',
  emptyPiece: '/ 앞뒤에 폴더 이름이나 파일 이름을 적어 주세요. 예: images/고양이.png',
  outside: '프로젝트 폴더 밖으로 나가는 이름은 사용할 수 없습니다.',
  blocked: '숨김 파일이나 시스템 폴더 이름은 사용할 수 없습니다.',
  type: '만들 수 있는 파일은 html, css, js, json, txt, md, 이미지, 소리, 영상 파일입니다.',
};

// Answers the next prompt with `answer` and every confirm with `confirmAnswer`.
function answerWith(page, answer, confirmAnswer = true) {
  page.answerDialog = (dialog) => {
    if (dialog.type() === 'prompt') return answer;
    if (dialog.type() === 'confirm') return confirmAnswer;
    return true;
  };
}

test('new file names: each rule refuses with its message, in order, and good names are created', async () => {
  const cases = [
    [' a.html', ruleMessages.blanks],
    ['a.html ', ruleMessages.blanks],
    ['pages /a.html', ruleMessages.blanks],
    ['a\\b.html', ruleMessages.backslash],
    [' ../a.html', ruleMessages.blanks],
    ['../a.html', ruleMessages.outside],
    ['/a.html', ruleMessages.outside],
    ['pages//a.html', ruleMessages.emptyPiece],
    ['pages/.a.html', ruleMessages.blocked],
    ['node_modules/a.js', ruleMessages.blocked],
    ['pages/a', ruleMessages.type],
    ['a..html', ruleMessages.outside],
    ['..', ruleMessages.outside],
    ['.env', ruleMessages.blocked],
    ['Dist', ruleMessages.blocked],
    ['package-lock.json', ruleMessages.blocked],
    ['notes.doc', ruleMessages.type],
    ['README', ruleMessages.type],
    ['my page.html', null],
    ['INDEX.HTML', null],
    ['css', null],
    ['pages/about.html', null],
    ['art/animals/고양이.css', null],
  ];
  await withProject('names', { 'index.html': 'x' }, async (session) => {
    const { page, dialogs } = session;
    for (const [name, message] of cases) {
      answerWith(page, name);
      const before = dialogs.length;
      await page.click('#btn-new-file');
      const shownPrompt = await waitForDialogs(session, before + 1);
      assert.deepEqual(shownPrompt, {
        type: 'prompt',
        message: '새로 만들 파일 이름을 적어주세요. 폴더 안에 만들려면 폴더 이름과 / 를 앞에 붙여요. (예: about.html 또는 pages/about.html)',
      });
      if (message) {
        assert.deepEqual(await waitForDialogs(session, before + 2), { type: 'alert', message }, name);
      } else {
        await waitForEditorFile(page, name);
        assert.equal(await diskText(page, 'names', name), '', `${name} is created empty`);
        assert.equal(dialogs.length, before + 1, `no alert for ${name}`);
      }
    }
    assert.deepEqual(await listOpfsFolder(page, 'names'), [
      'INDEX.HTML',
      'art/animals/고양이.css',
      'css',
      'index.html',
      'my page.html',
      'pages/about.html',
    ]);
  });
});

test('a cancelled or empty prompt creates nothing', async () => {
  await withProject('prompt-cancel', { 'index.html': 'x' }, async (session) => {
    const { page, dialogs } = session;
    for (const answer of [false, '']) {
      answerWith(page, answer);
      const before = dialogs.length;
      await page.click('#btn-new-file');
      await waitForDialogs(session, before + 1);
    }
    await pageSettled(page);
    assert.equal(dialogs.length, 2);
    assert.deepEqual(await listOpfsFolder(page, 'prompt-cancel'), ['index.html']);
  });
});

test('"index.html 추가" with index.html in the map alerts and opens it', async () => {
  await withProject('add-existing', { 'index.html': 'home', 'about.html': 'about' }, async (session) => {
    const { page } = session;
    await openListedFile(page, 'about.html');
    await waitForEditorFile(page, 'about.html');
    await page.click('#btn-add-index-file');
    assert.deepEqual(await waitForDialogs(session, 1), {
      type: 'alert',
      message: 'index.html 파일이 이미 있습니다.',
    });
    await waitForEditorFile(page, 'index.html');
    assert.equal(await diskText(page, 'add-existing', 'index.html'), 'home');
  });
});

test('a file added to the folder from outside after loading is never emptied by creation', async () => {
  await withProject(
    'outside-file',
    { 'about.html': 'about' },
    async (session) => {
      const { page } = session;
      await writeBehindPage(page, 'outside-file', 'index.html', 'made outside');
      await page.click('#btn-add-index-file');
      assert.deepEqual(await waitForDialogs(session, 1), {
        type: 'alert',
        message: 'index.html 파일이 이미 있습니다.',
      });
      await waitForEditorFile(page, 'index.html');
      assert.equal(await editorText(page), 'made outside');
      assert.equal(await diskText(page, 'outside-file', 'index.html'), 'made outside');
    },
    'about.html',
  );
});

test('an empty folder: the empty state button creates index.html and opens it', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    page.answerDialog = () => false; // decline the starter file
    await openProjectFolder(session, 'empty', {}, null);
    await page.waitForSelector('#btn-empty-create-starter');
    page.answerDialog = () => true;
    await page.click('#btn-empty-create-starter');
    await waitForEditorFile(page, 'index.html');
    assert.equal(await diskText(page, 'empty', 'index.html'), '');
    assert.deepEqual(
      (await listedFiles(page)).map((row) => [row.path, row.active]),
      [['index.html', true]],
    );
    assert.equal((await page.textContent('#sync-status')).trim(), messages.badgeSaved);
  } finally {
    await session.close();
  }
});

test('renaming: refusals leave the file as it was', async () => {
  const files = {
    'index.html': 'home',
    'about.html': 'about',
    'style.css': 'p {}',
    'cat.png': Buffer.from('89504e470d0a1a0a', 'hex'),
    'img/a.css': 'a {}',
  };
  const cases = [
    ['about.html', 'about.html', null],
    ['about.html', '', null],
    ['about.html', false, null],
    ['about.html', 'style.css', '이미 같은 이름의 파일이 있습니다.'],
    ['about.html', 'pages\\about.html', ruleMessages.backslash],
    ['about.html', '../about.html', ruleMessages.outside],
    ['about.html', '.about.html', ruleMessages.blocked],
    ['img/a.css', 'img/.a.css', ruleMessages.blocked],
    ['img/a.css', 'img//a.css', ruleMessages.emptyPiece],
    ['img/a.css', 'style.css', '이미 같은 이름의 파일이 있습니다.'],
    ['cat.png', 'cat.doc', ruleMessages.type],
    ['cat.png', 'img/node_modules/cat.png', ruleMessages.blocked],
  ];
  await withProject('rename-refusals', files, async (session) => {
    const { page, dialogs } = session;
    for (const [path, answer, message] of cases) {
      await openListedFile(page, path);
      await waitFor(async () => (await page.textContent('#active-tab-name')) === path, path);
      answerWith(page, answer);
      const before = dialogs.length;
      await page.click('#btn-rename-file');
      if (answer !== undefined) {
        assert.deepEqual(await waitForDialogs(session, before + 1), {
          type: 'prompt',
          message: '새 파일 이름을 적어주세요. 다른 폴더로 옮기려면 / 앞의 폴더 이름을 바꿔요. (예: images/고양이.png)',
        });
      }
      if (message) {
        const shown = await waitForDialogs(session, before + (answer === undefined ? 1 : 2));
        assert.deepEqual(shown, { type: 'alert', message }, `${path} -> ${answer}`);
      }
      await pageSettled(page);
      assert.equal(
        dialogs.length,
        before + (answer !== undefined ? 1 : 0) + (message ? 1 : 0),
        `${path} -> ${answer}: ${JSON.stringify(dialogs.slice(before))}`,
      );
    }
    assert.deepEqual(await listOpfsFolder(page, 'rename-refusals'), [
      'about.html',
      'cat.png',
      'img/a.css',
      'index.html',
      'style.css',
    ]);
  });
});

test('renaming moves the file on disk, keeps its bytes and opens the new name', async () => {
  const sound = Buffer.from([0xff, 0xfb, 0x90, 0x00, 0x80, 0xc3, 0x28, 0x00]);
  const files = { 'index.html': 'home', 'about.html': '<p>소개</p>', 'song.mp3': sound };
  await withProject('rename-ok', files, async (session) => {
    const { page } = session;
    await openListedFile(page, 'about.html');
    await waitForEditorFile(page, 'about.html');
    answerWith(page, 'intro.html');
    await page.click('#btn-rename-file');
    await waitForEditorFile(page, 'intro.html');
    assert.equal(await editorText(page), '<p>소개</p>');
    assert.equal(await diskText(page, 'rename-ok', 'intro.html'), '<p>소개</p>');

    await openListedFile(page, 'song.mp3');
    await waitFor(async () => (await page.textContent('#active-tab-name')) === 'song.mp3', 'song');
    answerWith(page, 'tune.mp3');
    await page.click('#btn-rename-file');
    await waitFor(async () => (await page.textContent('#active-tab-name')) === 'tune.mp3', 'tune');
    assert.deepEqual(await readOpfsFile(page, 'rename-ok', 'tune.mp3'), sound);
    assert.deepEqual(await listOpfsFolder(page, 'rename-ok'), ['index.html', 'intro.html', 'tune.mp3']);
    assert.deepEqual(
      (await listedFiles(page)).map((row) => [row.path, row.active]),
      [
        ['index.html', false],
        ['intro.html', false],
        ['tune.mp3', true],
      ],
    );
  });
});

test('renaming onto a name that only the folder has is refused and overwrites nothing', async () => {
  await withProject('rename-outside', { 'index.html': 'home', 'about.html': 'about' }, async (session) => {
    const { page } = session;
    await writeBehindPage(page, 'rename-outside', 'team.html', 'made outside');
    await openListedFile(page, 'about.html');
    await waitForEditorFile(page, 'about.html');
    answerWith(page, 'team.html');
    await page.click('#btn-rename-file');
    assert.deepEqual(await waitForDialogs(session, 2), {
      type: 'alert',
      message: '이미 같은 이름의 파일이 있습니다.',
    });
    assert.equal(await diskText(page, 'rename-outside', 'team.html'), 'made outside');
    assert.equal(await diskText(page, 'rename-outside', 'about.html'), 'about');
  });
});

test('renaming with unsaved changes saves first, or stops when refused or when the save fails', async () => {
  const question = '저장되지 않은 변경 사항이 있습니다. 먼저 저장한 뒤 이름을 바꿀까요?';
  await withProject('rename-dirty', { 'index.html': 'home', 'a.html': 'a' }, async (session) => {
    const { page, dialogs } = session;
    await openListedFile(page, 'a.html');
    await waitForEditorFile(page, 'a.html');
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '1');

    // No: nothing is saved and no prompt follows.
    answerWith(page, 'b.html', false);
    await page.click('#btn-rename-file');
    assert.deepEqual(await waitForDialogs(session, 1), { type: 'confirm', message: question });
    await pageSettled(page);
    assert.equal(dialogs.length, 1);
    assert.equal(await diskText(page, 'rename-dirty', 'a.html'), 'a');

    // Yes, but the save fails: the rename stops with its alert.
    await page.evaluate(() => {
      window.realCreateWritable = FileSystemFileHandle.prototype.createWritable;
      FileSystemFileHandle.prototype.createWritable = async () => {
        throw new DOMException('write refused', 'NoModificationAllowedError');
      };
    });
    answerWith(page, 'b.html', true);
    await page.click('#btn-rename-file');
    await waitForDialogs(session, 4);
    assert.deepEqual(dialogs.slice(1), [
      { type: 'confirm', message: question },
      {
        type: 'alert',
        message: '파일을 디스크에 저장하지 못했습니다.\n이 폴더는 읽기 전용이라 바꿀 수 없습니다.',
      },
      {
        type: 'alert',
        message: '저장이 끝나지 않아 이름 바꾸기를 멈췄습니다. 먼저 저장 상태를 확인해 주세요.',
      },
    ]);
    assert.deepEqual(await listOpfsFolder(page, 'rename-dirty'), ['a.html', 'index.html']);

    // Yes with a working folder: saved, then renamed with the saved text.
    await page.evaluate(() => {
      FileSystemFileHandle.prototype.createWritable = window.realCreateWritable;
    });
    await page.click('#btn-rename-file');
    await waitForEditorFile(page, 'b.html');
    assert.deepEqual(
      dialogs.slice(4).map((dialog) => dialog.type),
      ['confirm', 'prompt'],
    );
    assert.equal(await diskText(page, 'rename-dirty', 'b.html'), 'a1');
    assert.deepEqual(await listOpfsFolder(page, 'rename-dirty'), ['b.html', 'index.html']);
    assert.equal(await page.textContent('#btn-save-file'), messages.saveButton);
  });
});

test('deleting asks with the exact text, the index.html line included, and opens the next file', async () => {
  const files = { 'index.html': 'home', 'b.html': 'b', 'a.css': 'a {}' };
  await withProject('delete', files, async (session) => {
    const { page, dialogs } = session;
    page.answerDialog = () => false;
    await page.click('#btn-delete-file');
    assert.deepEqual(await waitForDialogs(session, 1), {
      type: 'confirm',
      message:
        '"index.html" 파일을 삭제할까요?\n\n삭제하면 되돌리기 어렵습니다.\n\nindex.html을 삭제하면 웹페이지가 바로 열리지 않을 수 있습니다.',
    });
    await pageSettled(page);
    assert.equal(await diskText(page, 'delete', 'index.html'), 'home', 'declined: kept');

    page.answerDialog = () => true;
    await page.click('#btn-delete-file');
    await waitForDialogs(session, 2);
    // The first remaining file in display order (Korean locale order) opens.
    await waitForEditorFile(page, 'a.css');
    assert.deepEqual(await listOpfsFolder(page, 'delete'), ['a.css', 'b.html']);

    await openListedFile(page, 'b.html');
    await waitForEditorFile(page, 'b.html');
    await page.click('#btn-delete-file');
    assert.deepEqual(await waitForDialogs(session, 3), {
      type: 'confirm',
      message: '"b.html" 파일을 삭제할까요?\n\n삭제하면 되돌리기 어렵습니다.',
    });
    await waitForEditorFile(page, 'a.css');
    assert.equal(dialogs.length, 3);
  });
});

test('deleting the last file shows "파일 없음" and the empty state', async () => {
  await withProject(
    'delete-last',
    { 'only.css': 'x' },
    async (session) => {
      const { page } = session;
      await page.click('#btn-delete-file');
      await waitForDialogs(session, 1);
      await page.waitForSelector('#file-list #btn-empty-create-starter');
      await waitForEditorFile(page, '파일 없음');
      assert.equal(await editorText(page), '');
      assert.equal(await page.getAttribute('#active-tab-name', 'title'), null);
      assert.deepEqual(await listOpfsFolder(page, 'delete-last'), []);

      // Nothing typed under "파일 없음" reaches the map or the list.
      await page.click('#btn-toggle-edit');
      await typeAtEnd(page, 'lost');
      assert.equal(await page.textContent('#btn-save-file'), messages.saveButton);
      assert.equal(await page.locator('#file-list .file-item').count(), 0);

      await page.click('#btn-delete-file');
      assert.deepEqual(await waitForDialogs(session, 2), {
        type: 'alert',
        message: '먼저 삭제할 파일을 선택해 주세요.',
      });
      await page.click('#btn-rename-file');
      assert.deepEqual(await waitForDialogs(session, 3), {
        type: 'alert',
        message: '먼저 이름을 바꿀 파일을 선택해 주세요.',
      });
    },
    'only.css',
  );
});

test('deleting another file keeps unsaved edits of the files that stay', async () => {
  await withProject('delete-keeps', { 'index.html': 'home', 'old.txt': 'old' }, async (session) => {
    const { page } = session;
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, ' edited');
    await openListedFile(page, 'old.txt');
    await waitForEditorFile(page, 'old.txt');
    await page.click('#btn-delete-file');
    await waitForDialogs(session, 1);
    await waitForEditorFile(page, 'index.html');
    assert.equal(await editorText(page), 'home edited');
    assert.equal(await page.textContent('#btn-save-file'), messages.saveButtonUnsaved);
    assert.equal(await diskText(page, 'delete-keeps', 'index.html'), 'home');
  });
});

test('file operations without a linked project refuse with their own alerts', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    const cases = [
      ['btn-add-index-file', '파일을 만드는 기능은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.'],
      ['btn-new-file', '새 파일을 만드는 기능은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.'],
      ['btn-rename-file', '파일 이름 바꾸기는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.'],
      ['btn-delete-file', '파일 삭제는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.'],
    ];
    for (const [id, message] of cases) {
      const before = session.dialogs.length;
      // The workspace is hidden before a project opens; the handlers are attached anyway.
      await page.evaluate((id) => document.getElementById(id).click(), id);
      assert.deepEqual(await waitForDialogs(session, before + 1), { type: 'alert', message }, id);
    }
  } finally {
    await session.close();
  }
});

// ---- pictures, folders and moves ----

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

// Whether the OPFS folder `name` holds a folder at `path`.
const hasOpfsFolder = (page, name, path) =>
  page.evaluate(
    async ({ name, path }) => {
      let folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
      try {
        for (const piece of path.split('/')) folder = await folder.getDirectoryHandle(piece);
        return true;
      } catch {
        return false;
      }
    },
    { name, path },
  );

test('renaming a picture, a file in a folder, and moving files between folders by their path', async () => {
  const files = {
    'index.html': '<h1>우리 집</h1><img src="images/고양이.png">',
    'cat.png': PNG,
    'img/icons/logo.png': PNG,
    'css/site.css': 'a {}',
    'js/util.js': 'export const one = 1;',
  };
  // from, to: each a rename the page once refused or had no way to do.
  const cases = [
    ['img/icons/logo.png', 'img/icons/mark.png'], // a picture in a folder
    ['css/site.css', 'css/main.css'], // a text file in a folder
    ['css/main.css', 'styles/main.css'], // a move into a folder that is made on the way
    ['js/util.js', 'util.js'], // a move up to the top
    ['cat.png', 'images/고양이.png'], // a picture moved into a new folder (the page shows it)
  ];
  await withProject('rename-move', files, async (session) => {
    const { page } = session;
    for (const [from, to] of cases) {
      const bytes = await readOpfsFile(page, 'rename-move', from);
      await renameByName(page, from, to);
      assert.deepEqual(await readOpfsFile(page, 'rename-move', to), bytes, `${from} -> ${to}: the bytes moved`);
      const onDisk = await listOpfsFolder(page, 'rename-move');
      assert.ok(onDisk.includes(to) && !onDisk.includes(from), `${from} -> ${to}: ${onDisk.join(' ')}`);
      const listed = await listedFiles(page);
      assert.deepEqual(
        listed.filter(({ active }) => active).map(({ path }) => path),
        [to],
        `${from} -> ${to}: the list marks the new path`,
      );
      assert.ok(!listed.some(({ path }) => path === from), `${from} -> ${to}: the old path is gone from the list`);
    }
    assert.deepEqual(await listOpfsFolder(page, 'rename-move'), [
      'images/고양이.png',
      'img/icons/mark.png',
      'index.html',
      'styles/main.css',
      'util.js',
    ]);
    // The preview follows: the picture index.html names is there now.
    await (await previewFrame(page)).waitForFunction(() => document.querySelector('img')?.naturalWidth === 1);
  });
});

test('새 폴더: the rules and a taken name refuse, a new folder shows in the list and its row makes a file in it', async () => {
  const folderRules = [
    [' images', '폴더 이름 앞뒤에 빈칸을 넣지 말아 주세요.'],
    ['a\\b', ruleMessages.backslash],
    ['..', ruleMessages.outside],
    ['/images', ruleMessages.outside],
    ['art//cats', ruleMessages.emptyPiece],
    ['.git', ruleMessages.blocked],
    ['node_modules', ruleMessages.blocked],
    ['img', "'img' 이름의 폴더나 파일이 이미 있습니다."],
    ['index.html', "'index.html' 이름의 폴더나 파일이 이미 있습니다."],
  ];
  await withProject('new-folder', { 'index.html': 'home', 'img/a.png': PNG }, async (session) => {
    const { page, dialogs } = session;
    for (const [name, message] of folderRules) {
      answerWith(page, name);
      const before = dialogs.length;
      await page.click('#btn-new-folder');
      assert.deepEqual(await waitForDialogs(session, before + 1), {
        type: 'prompt',
        message: '새로 만들 폴더 이름을 적어주세요. (예: images)',
      });
      assert.deepEqual(await waitForDialogs(session, before + 2), { type: 'alert', message }, name);
    }
    // A folder made from outside since the load: the folder answers that the name is taken.
    await page.evaluate(async () => {
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('new-folder');
      await root.getDirectoryHandle('made-outside', { create: true });
    });
    answerWith(page, 'made-outside');
    let before = dialogs.length;
    await page.click('#btn-new-folder');
    assert.deepEqual(await waitForDialogs(session, before + 2), {
      type: 'alert',
      message: "'made-outside' 이름의 폴더나 파일이 이미 있습니다.",
    });

    answerWith(page, 'art/animals/');
    before = dialogs.length;
    await page.click('#btn-new-folder');
    await page.waitForSelector('#file-list .folder-item .file-name[data-folder="art/animals"]');
    assert.equal(await hasOpfsFolder(page, 'new-folder', 'art/animals'), true, 'the folder is on disk');
    assert.equal(dialogs.length, before + 1, 'no alert');
    assert.deepEqual(
      await page.$$eval('#file-list > *', (rows) => rows.map((row) => row.textContent)),
      ['HTMLindex.html현재 열림', '폴더art/animals/빈 폴더', 'IMGimg/a.png'],
    );

    let defaultValue = null;
    page.answerDialog = (dialog) => {
      defaultValue = dialog.defaultValue();
      return 'art/animals/고양이.html';
    };
    before = dialogs.length;
    await page.click('#file-list .folder-item');
    assert.deepEqual(await waitForDialogs(session, before + 1), {
      type: 'prompt',
      message: '"art/animals" 폴더 안에 만들 파일 이름을 / 뒤에 적어주세요. (예: art/animals/about.html)',
    });
    assert.equal(defaultValue, 'art/animals/');
    await waitForEditorFile(page, 'art/animals/고양이.html');
    assert.equal(await diskText(page, 'new-folder', 'art/animals/고양이.html'), '');
    assert.equal(await page.locator('#file-list .folder-item').count(), 0, 'a folder with a file is shown by its file');
    assert.deepEqual(
      (await listedFiles(page)).map(({ path }) => path),
      ['index.html', 'art/animals/고양이.html', 'img/a.png'],
    );
  });
});

// ---- the map after an operation, and loading ----

// Leaves for the home view and opens the same OPFS folder again: a fresh load.
async function reopenProject(page, name) {
  await page.click('#btn-back-home');
  await page.waitForSelector('#home-view:not(.hidden)');
  await page.evaluate(() => document.getElementById('file-list').replaceChildren());
  await openFolderThroughModal(page, name);
  await page.waitForSelector('#file-list .file-item.active');
  const current = await page.textContent('#file-list .file-item.active .file-name');
  // A picture or a sound is shown outside the editor: its name in the tab is the sign.
  await waitFor(async () => (await page.textContent('#active-tab-name')) === current, `${current} shown`);
}

// Records the names of the files whose content the page takes from the folder.
function recordFileReads(page) {
  return page.evaluate(() => {
    window.fileReads = [];
    window.realGetFile ??= FileSystemFileHandle.prototype.getFile;
    FileSystemFileHandle.prototype.getFile = function getFile() {
      window.fileReads.push(this.name);
      return window.realGetFile.call(this);
    };
  });
}

function stopRecordingFileReads(page) {
  return page.evaluate(() => {
    FileSystemFileHandle.prototype.getFile = window.realGetFile;
    return window.fileReads;
  });
}

const bytesOf = (values) => Buffer.from(Uint8Array.from(values));

// The drawn file list: each row's name and marks, in order.
const drawnList = (page) =>
  page.$$eval('#file-list > *', (rows) =>
    rows.map((row) => [row.querySelector('.file-name')?.textContent ?? row.className, row.className]),
  );

const nestedProject = {
  'index.html': '<h1>우리 집</h1>',
  'about.html': 'about',
  'style.css': 'p {}',
  'song.mp3': bytesOf([0xff, 0xfb, 0x90, 0x00, 0x80, 0xc3, 0x28, 0x00]),
  'cat.png': bytesOf([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0xff, 0x00]),
  'css/site.css': 'a {}',
  'js/game/main.js': 'let 점수 = 1;',
  'js/util.js': 'export const one = 1;',
  '노트.txt': '한글 메모',
  'img/icons/logo.png': bytesOf([0x89, 0x50, 0x4e, 0x47, 0x01, 0x02]),
  // Not UTF-8 (a byte-order mark, then bytes a text decoding replaces): held as text, these
  // bytes do not come back.
  'raw.txt': bytesOf([0xef, 0xbb, 0xbf, 0x61, 0xff, 0xfe, 0x80]),
  'beep.mp3': bytesOf([0xff, 0xfb, 0x10, 0x80]),
  // never loaded
  '.env': 'SECRET=1',
  'node_modules/lib/index.js': 'module.exports = 1;',
  'notes.doc': 'not a web file',
};

async function renameByName(page, from, to) {
  await openListedFile(page, from);
  await waitFor(async () => (await page.textContent('#active-tab-name')) === from, from);
  answerWith(page, to);
  await page.click('#btn-rename-file');
  await waitFor(async () => (await page.textContent('#active-tab-name')) === to, to);
}

// Chromium renames with one move; a browser without FileSystemHandle.move, or one that
// refuses to move a file (as for a folder on the computer), copies and removes.
for (const [rename, readsOf] of [['move', 'move'], ['copy', 'copy'], ['refused move', 'copy']]) {
  test(`after each file operation the map equals a fresh load, and only the touched files are read (rename by ${rename})`, async () => {
    const folder = `map-after-operations-${rename.replace(" ", "-")}`;
    // run(session) performs the operation and waits until it has finished; reads are the files
    // whose content the operation takes from the folder (for a rename: by move or by copy).
    const operations = [
      {
        name: 'create at the top',
        reads: [],
        run: async ({ page }) => {
          answerWith(page, 'new.html');
          await page.click('#btn-new-file');
          await waitForEditorFile(page, 'new.html');
        },
        check: (paths) => assert.ok(paths.includes('new.html')),
      },
      {
        name: 'create a name that appeared from outside',
        reads: ['outside.js'],
        before: (page) => writeBehindPage(page, folder, 'outside.js', 'made outside'),
        run: async (session) => {
          answerWith(session.page, 'outside.js');
          const before = session.dialogs.length;
          await session.page.click('#btn-new-file');
          assert.deepEqual(await waitForDialogs(session, before + 2), {
            type: 'alert',
            message: 'outside.js 파일이 이미 있습니다.',
          });
          await waitForEditorFile(session.page, 'outside.js');
          assert.equal(await editorText(session.page), 'made outside');
        },
        check: (paths, map) =>
          assert.equal(Buffer.from(map.get('outside.js'), 'hex').toString(), 'made outside'),
      },
      {
        name: 'rename a text file',
        reads: { move: [], copy: ['about.html'] },
        run: async ({ page }) => {
          await openListedFile(page, 'about.html');
          await waitForEditorFile(page, 'about.html');
          answerWith(page, 'intro.html');
          await page.click('#btn-rename-file');
          await waitForEditorFile(page, 'intro.html');
        },
        check: (paths) => assert.ok(paths.includes('intro.html') && !paths.includes('about.html')),
      },
      {
        name: 'rename a sound file (a Blob)',
        reads: { move: ['tune.mp3'], copy: ['song.mp3', 'tune.mp3'] },
        run: async ({ page }) => {
          await openListedFile(page, 'song.mp3');
          await waitFor(async () => (await page.textContent('#active-tab-name')) === 'song.mp3', 'song');
          answerWith(page, 'tune.mp3');
          await page.click('#btn-rename-file');
          await waitFor(async () => (await page.textContent('#active-tab-name')) === 'tune.mp3', 'tune');
        },
        check: (paths, map) => assert.equal(map.get('tune.mp3'), nestedProject['song.mp3'].toString('hex')),
      },
      {
        name: 'rename a text file to an image name',
        reads: { move: ['raw.png'], copy: ['raw.png', 'raw.txt'] },
        run: ({ page }) => renameByName(page, 'raw.txt', 'raw.png'),
        check: (paths, map) => assert.equal(map.get('raw.png'), nestedProject['raw.txt'].toString('hex')),
      },
      {
        name: 'rename a sound file to a text name',
        reads: { move: ['beep.txt'], copy: ['beep.mp3', 'beep.txt'] },
        run: ({ page }) => renameByName(page, 'beep.mp3', 'beep.txt'),
        check: (paths, map) => assert.notEqual(map.get('beep.txt'), nestedProject['beep.mp3'].toString('hex')),
      },
      {
        name: 'rename a file with unsaved edits',
        reads: { move: [], copy: ['style.css'] },
        run: async ({ page }) => {
          await openListedFile(page, 'style.css');
          await waitForEditorFile(page, 'style.css');
          await page.click('#btn-toggle-edit');
          await typeAtEnd(page, ' h1 {}');
          answerWith(page, 'main.css', true);
          await page.click('#btn-rename-file');
          await waitForEditorFile(page, 'main.css');
          await waitFor(async () => (await page.textContent('#btn-save-file')) === '저장', 'saved');
        },
        check: (paths, map) => assert.equal(Buffer.from(map.get('main.css'), 'hex').toString(), 'p {} h1 {}'),
      },
      {
        name: 'rename a picture',
        reads: { move: ['kitty.png'], copy: ['cat.png', 'kitty.png'] },
        run: ({ page }) => renameByName(page, 'cat.png', 'kitty.png'),
        check: (paths, map) => assert.equal(map.get('kitty.png'), nestedProject['cat.png'].toString('hex')),
      },
      {
        name: 'rename a picture in a folder',
        reads: { move: ['mark.png'], copy: ['logo.png', 'mark.png'] },
        run: ({ page }) => renameByName(page, 'img/icons/logo.png', 'img/icons/mark.png'),
        check: (paths, map) =>
          assert.equal(map.get('img/icons/mark.png'), nestedProject['img/icons/logo.png'].toString('hex')),
      },
      {
        name: 'move a text file into a new folder',
        reads: { move: [], copy: ['site.css'] },
        run: ({ page }) => renameByName(page, 'css/site.css', 'styles/site.css'),
        check: (paths) => assert.ok(paths.includes('styles/site.css') && !paths.includes('css/site.css')),
      },
      {
        name: 'move a file into a folder that has others',
        reads: { move: [], copy: ['노트.txt'] },
        run: ({ page }) => renameByName(page, '노트.txt', 'js/노트.txt'),
        check: (paths) => assert.ok(paths.includes('js/노트.txt') && !paths.includes('노트.txt')),
      },
      {
        name: 'make a folder and a file in it',
        reads: [],
        run: async ({ page }) => {
          const answers = ['pages', 'pages/more.html'];
          page.answerDialog = (dialog) => (dialog.type() === 'prompt' ? answers.shift() : true);
          await page.click('#btn-new-folder');
          await page.click('#file-list .folder-item .file-name[data-folder="pages"]');
          await waitForEditorFile(page, 'pages/more.html');
        },
        check: (paths) => assert.ok(paths.includes('pages/more.html')),
      },
      {
        name: 'delete a file in a subfolder',
        reads: [],
        run: async (session) => {
          await openListedFile(session.page, 'js/game/main.js');
          await waitForEditorFile(session.page, 'js/game/main.js');
          answerWith(session.page, null, true);
          await session.page.click('#btn-delete-file');
          await waitForEditorFile(session.page, 'index.html');
        },
        check: (paths) => assert.ok(!paths.includes('js/game/main.js') && paths.includes('js/util.js')),
      },
      {
        name: 'delete the current file',
        reads: [],
        run: async ({ page }) => {
          await openListedFile(page, 'index.html');
          await waitForEditorFile(page, 'index.html');
          answerWith(page, null, true);
          await page.click('#btn-delete-file');
          await waitFor(async () => (await page.textContent('#active-tab-name')) !== 'index.html', 'next file');
        },
        check: (paths) => assert.ok(!paths.includes('index.html')),
      },
    ];
    await withProject(folder, nestedProject, async (session) => {
      const { page } = session;
      if (rename === 'copy') {
      await page.evaluate(() => {
        delete FileSystemHandle.prototype.move;
        delete FileSystemFileHandle.prototype.move;
      });
      assert.equal(await page.evaluate(() => typeof FileSystemFileHandle.prototype.move), 'undefined');
    }
    if (rename === 'refused move') {
      await page.evaluate(() => {
        FileSystemFileHandle.prototype.move = () =>
          Promise.reject(new DOMException('The request is not allowed.', 'NotAllowedError'));
      });
    }
      for (const operation of operations) {
        await operation.before?.(page);
        await recordFileReads(page);
        await operation.run(session);
        const reads = await stopRecordingFileReads(page);
        const after = await mapThroughZip(page);
        // The list is changed where it differs, not drawn anew: it must look as if it were.
        const list = await drawnList(page);
        const current = await page.textContent('#active-tab-name');
        assert.deepEqual(
          list.filter(([, marks]) => marks !== 'file-item').map(([name, marks]) => [name, marks]),
          [[current, 'file-item active']],
          `${operation.name}: only the current file's row is marked`,
        );
        await reopenProject(page, folder);
        const fresh = await mapThroughZip(page);
        assert.deepEqual(after, fresh, `${operation.name}: the map equals a fresh load`);
        assert.deepEqual(
          list.map(([name]) => name),
          (await drawnList(page)).map(([name]) => name),
          `${operation.name}: the rows are those of a fresh load, in its order`,
        );
        const expectedReads = Array.isArray(operation.reads) ? operation.reads : operation.reads[readsOf];
        assert.deepEqual(reads.sort(), expectedReads, `${operation.name}: files read`);
        operation.check(
          after.map(([path]) => path),
          new Map(after),
        );
      }
    });
  });
}

test('an edit typed while a file operation lists the folder is kept', async () => {
  await withProject('typing', { 'index.html': 'home', 'a.css': 'x' }, async (session) => {
    const { page } = session;
    await page.click('#btn-toggle-edit');
    // The folder's listing waits at its end until the test lets it finish.
    await page.evaluate(() => {
      const realEntries = FileSystemDirectoryHandle.prototype.entries;
      window.listingHeld = new Promise((resolve) => (window.releaseListing = resolve));
      FileSystemDirectoryHandle.prototype.entries = async function* entries() {
        yield* realEntries.call(this);
        window.listingAtEnd = true;
        await window.listingHeld;
      };
    });
    await page.click('#btn-add-style-file');
    await page.waitForFunction(() => window.listingAtEnd === true);
    await typeAtEnd(page, ' edited');
    await page.evaluate(() => window.releaseListing());
    await waitForEditorFile(page, 'style.css');
    const map = new Map(await mapThroughZip(page));
    assert.equal(Buffer.from(map.get('index.html'), 'hex').toString(), 'home edited');
    assert.equal(map.get('style.css'), '');
    // Save tells about the new file in view; the list keeps index.html marked.
    assert.equal(await page.textContent('#btn-save-file'), messages.saveButton);
    assert.equal(await page.locator('#file-list .file-item.unsaved .file-name[title="index.html"]').count(), 1);
  });
});
