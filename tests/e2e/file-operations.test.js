// Creating, renaming and deleting files, on both roads: the name rules, every refusal with its
// exact text, what reaches the folder (an OPFS folder in Chromium, a real one behind the
// window's host), which file is shown afterwards, and that the file map after each operation
// equals a fresh load. What both roads do is one test body; the rest is each road's own: in
// Chromium the page's own file system calls replaced to refuse or to hold; in the window the
// host's answers (names the disk already has, a folder where a file was), the editor's save
// keys and the map checked through the ZIP download, in one window kept for a run of steps.
// The page's alerts, confirms and prompts are answered through the dialogs of roads.js.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { listOpfsFolder, openFolderThroughModal, openPage, pageSettled, previewFrame, readOpfsFile } from './browser-harness.js';
import {
  diskText,
  editorActionLabel,
  editorKoreanText,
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
import { watchLoadingLines } from './file-list-watch.js';
import { onEachRoad, onRoad } from './roads.js';
import { editor, fileList, messages } from './views.js';
import { poll } from './wait.js';
import { readZip } from './zip-reader.js';
import { monacoPath } from '../../web/vendor-paths.js';

// Every file of the project folder, by its path, in order.
async function folderPaths(project) {
  if (project.road === 'browser') return (await listOpfsFolder(project.page, project.folder)).sort();
  const walk = (dir) =>
    readdirSync(dir).flatMap((name) => (statSync(join(dir, name)).isDirectory() ? walk(join(dir, name)) : [relative(project.folder, join(dir, name))]));
  return walk(project.folder).sort();
}

onEachRoad('file operations', (road) => {
  test('file operations without a linked project refuse with their own alerts', async () => {
    const project = await road.openHome('unlinked', { 'index.html': 'x' });
    try {
      const cases = [
        ['btn-add-index-file', messages.createNeedsFolder],
        ['btn-new-file', messages.newFileNeedsFolder],
        ['btn-rename-file', messages.renameNeedsFolder],
        ['btn-delete-file', messages.deleteNeedsFolder],
      ];
      for (const [id, message] of cases) {
        const before = project.dialogs().length;
        // The workspace is hidden before a project opens; the handlers are attached anyway.
        // Clicked after the script has returned: the window's dialog would end the script.
        await project.evaluate((id) => {
          setTimeout(() => document.getElementById(id).click(), 0);
        }, id);
        assert.deepEqual(await project.waitForDialog(before + 1), { type: 'alert', message }, id);
      }
    } finally {
      await project.close();
    }
  });

  test('a file added to the folder from outside after loading is never emptied by creation', async () => {
    const project = await road.openProject('outside-file', { 'about.html': 'about' }, { firstFile: 'about.html' });
    try {
      // "index.html 추가"
      await project.writeFile('index.html', 'made outside');
      await project.click('#btn-add-index-file');
      assert.deepEqual(await project.waitForDialog(1), { type: 'alert', message: messages.fileAlreadyThere('index.html') });
      await editor(project).waitForFile('index.html');
      assert.equal(await editor(project).text(), 'made outside');
      assert.equal(await project.readFile('index.html'), 'made outside');

      // 새 파일 with the name typed
      await project.writeFile('notes.txt', 'written by hand');
      project.answerDialogs(({ type }) => (type === 'prompt' ? 'notes.txt' : true));
      await project.click('#btn-new-file');
      assert.deepEqual(await project.waitForDialog(2), { type: 'prompt', message: messages.newFilePrompt });
      assert.deepEqual(await project.waitForDialog(3), { type: 'alert', message: messages.fileAlreadyThere('notes.txt') });
      await editor(project).waitForFile('notes.txt');
      assert.equal(await editor(project).text(), 'written by hand');
      assert.equal(await project.readFile('notes.txt'), 'written by hand');
    } finally {
      await project.close();
    }
  });

  test('deleting asks with the exact text, the index.html line included, and opens the next file', async () => {
    const project = await road.openProject('delete', { 'index.html': 'home', 'b.html': 'b', 'a.css': 'a {}' });
    try {
      project.answerDialogs(false);
      await project.click('#btn-delete-file');
      assert.deepEqual(await project.waitForDialog(1), {
        type: 'confirm',
        message:
          '"index.html" 파일을 삭제할까요?\n\n삭제하면 되돌리기 어렵습니다.\n\nindex.html을 삭제하면 웹페이지가 바로 열리지 않을 수 있습니다.',
      });
      await project.settled();
      assert.equal(await project.readFile('index.html'), 'home', 'declined: kept');

      project.answerDialogs(true);
      await project.click('#btn-delete-file');
      await project.waitForDialog(2);
      // The first remaining file in display order (Korean locale order) opens.
      await editor(project).waitForFile('a.css');
      assert.deepEqual(await folderPaths(project), ['a.css', 'b.html']);

      await fileList(project).open('b.html');
      await project.click('#btn-delete-file');
      assert.deepEqual(await project.waitForDialog(3), {
        type: 'confirm',
        message: '"b.html" 파일을 삭제할까요?\n\n삭제하면 되돌리기 어렵습니다.',
      });
      await editor(project).waitForFile('a.css');
      assert.equal(project.dialogs().length, 3);
    } finally {
      await project.close();
    }
  });

  test('deleting the last file shows "파일 없음" and the empty state', async () => {
    const project = await road.openProject('delete-last', { 'only.css': 'x' }, { firstFile: 'only.css' });
    try {
      await project.click('#btn-delete-file');
      await project.waitForDialog(1);
      await project.waitFor(() => Boolean(document.querySelector('#file-list #btn-empty-create-starter')));
      await editor(project).waitForFile('파일 없음');
      assert.equal(await editor(project).text(), '');
      assert.equal(await project.evaluate(() => document.getElementById('active-tab-name').getAttribute('title')), null);
      assert.deepEqual(await folderPaths(project), []);

      // Nothing typed under "파일 없음" reaches the map or the list.
      await editor(project).unlock();
      await editor(project).typeAtEnd('lost');
      assert.equal(await project.evaluate(() => document.getElementById('btn-save-file').textContent), messages.saveButton);
      assert.equal(await project.evaluate(() => document.querySelectorAll('#file-list .file-item').length), 0);

      await project.click('#btn-delete-file');
      assert.deepEqual(await project.waitForDialog(2), { type: 'alert', message: messages.deletePickFirst });
      await project.click('#btn-rename-file');
      assert.deepEqual(await project.waitForDialog(3), { type: 'alert', message: messages.renamePickFirst });
    } finally {
      await project.close();
    }
  });
});

onRoad('browser', 'file operations in OPFS folders', () => {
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
});

onRoad('window', 'file operations in the window', (road) => {
  // The harness of the window, loaded in the window's lane only (it starts an X server of
  // its own there).
  let frameEval, openFolderThroughModal, pageEval, waitForFrameSignal, waitForPageSignal;
  before(async () => {
    ({ frameEval, openFolderThroughModal, pageEval, waitForFrameSignal, waitForPageSignal } = await import('./desktop-harness.js'));
  });

  const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

  // The file list is redrawn whenever a file gains or loses its unsaved mark, so an element
  // found a moment ago may be gone; look it up again until the click lands.
  function click(session, selector) {
    return poll(
      async () => {
        await waitForPageSignal(session, (selector) => Boolean(document.querySelector(selector)), {
          args: [selector],
        });
        try {
          const element = await session.findElement('css selector', selector);
          if (!element[elementKey]) throw new Error(`${selector}: ${JSON.stringify(element)}`);
          await session.elementClick(element[elementKey]);
          return true;
        } catch (error) {
          const redrawn = /not interactable|stale element|no such element|was not found/.test(`${error.name} ${error.message}`);
          if (!redrawn) throw error;
          return false;
        }
      },
      `a click on ${selector}`,
    );
  }

  // The page's next dialogs answered in order, each with its answer (true accepts, false
  // dismisses, a string is a prompt's text; any further one is accepted) -> asked(n): waits
  // until the n-th of them has been answered -> its text.
  function answering(project, ...answers) {
    const from = project.dialogs().length;
    project.answerDialogs(() => (answers.length > 0 ? answers.shift() : true));
    return async (count) => (await project.waitForDialog(from + count)).message;
  }

  // The page quiet, and no dialog answered since `count` were.
  async function noDialogSince(project, count) {
    await project.settled();
    assert.deepEqual(project.dialogs().slice(count), []);
  }

  // The files (not the folders) directly in `folder`.
  const topFiles = (folder) => readdirSync(folder).filter((name) => !statSync(join(folder, name)).isDirectory());

  function waitForEditorFile(session, path) {
    return waitForPageSignal(
      session,
      (path) => {
        const model = window.monaco?.editor.getEditors()[0]?.getModel();
        return (
          Boolean(model) &&
          decodeURIComponent(model.uri.path) === `/${path}` &&
          document.getElementById('active-tab-name').textContent === path
        );
      },
      { args: [path] },
    );
  }

  function editorText(session) {
    return pageEval(session, () => window.monaco.editor.getEditors()[0].getModel().getValue());
  }

  function openListedFile(session, path) {
    return click(session, `#file-list .file-item .file-name[title="${path}"]`);
  }

  // The window's own key steps, loaded with the window's driver (a static import would start
  // the window harness in the browser lane too).
  const windowSteps = () => import('./window-steps.js');

  async function typeAtEnd(session, text) {
    await click(session, '#monaco-editor-container .view-lines');
    const { keys, typeKeys } = await windowSteps();
    await typeKeys(session, [[keys.control, keys.end], ...text]);
  }

  async function pressCtrlS(session) {
    const { keys, typeKeys } = await windowSteps();
    return typeKeys(session, [[keys.control, 's']]);
  }

  function saveButtonText(session) {
    return pageEval(session, () => document.getElementById('btn-save-file').textContent);
  }

  function badgeText(session) {
    return pageEval(session, () => document.getElementById('sync-status').textContent.trim());
  }

  async function waitForDisk(file, text) {
    await poll(() => existsSync(file) && readFileSync(file, 'utf8') === text, `${file} on disk`).catch(() => {});
    assert.equal(existsSync(file) ? readFileSync(file, 'utf8') : null, text, `${file} on disk`);
  }

  const picture = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0xff, 0x00]);

  describe('editor and file operations in the window', () => {
    let project;
    let folder;

    before(async () => {
      project = await road.openProject('project', {
        'index.html': '<p>home</p>',
        'about.html': 'about',
        'style.css': 'p {}',
        'song.mp3': Buffer.from([0xff, 0xfb, 0x90, 0x00, 0xc3, 0x28]),
        'img/cat.png': picture,
      });
      folder = project.folder;
    });

    after(() => project?.close());

    test('the editor loads from the application itself, in Korean', async () => {
      const base = await pageEval(project.session, () =>
        [...document.scripts].map((script) => script.src).find((src) => src.endsWith('/loader.js')),
      );
      assert.equal(base, `tolami://app${monacoPath}/loader.js`);
      assert.equal(await editorText(project.session), '<p>home</p>');
      const find = editorKoreanText('vs/editor/contrib/find/browser/findController', 'Find');
      assert.equal(await pageEval(project.session, editorActionLabel, 'actions.find'), find);
    });

    test('Ctrl+S in the editor writes the current file through the host', async () => {
      const { session } = project;
      await click(session, '#btn-toggle-edit');
      assert.equal(await badgeText(session), messages.badgeUnsaved);
      await typeAtEnd(session, '<b>hi</b>');
      assert.equal(await saveButtonText(session), messages.saveButtonUnsaved);
      await pressCtrlS(session);
      await waitForDisk(join(folder, 'index.html'), '<p>home</p><b>hi</b>');
      await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');
      assert.equal(await badgeText(session), messages.badgeSaved);
    });

    test('Ctrl+S with the focus outside the editor saves the current file, and the window keeps the key', async () => {
      const { session } = project;
      await typeAtEnd(session, '<i>more</i>');
      assert.equal(await saveButtonText(session), messages.saveButtonUnsaved);
      await pageEval(session, () => {
        document.activeElement?.blur();
        window.addEventListener('keydown', (event) => {
          if (event.code === 'KeyS') window.__saveKeyKept = event.defaultPrevented;
        });
      });
      await pressCtrlS(session);
      await waitForDisk(join(folder, 'index.html'), '<p>home</p><b>hi</b><i>more</i>');
      await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');
      assert.equal(await pageEval(session, () => window.__saveKeyKept), true, 'no "save page" of its own');
    });

    test('Ctrl+S with the focus in the preview frame saves the current file: the frame forwards the key', async () => {
      const { session } = project;
      await typeAtEnd(session, '<u>frame</u>');
      assert.equal(await saveButtonText(session), messages.saveButtonUnsaved);
      await waitForFrameSignal(session, () => document.body?.innerHTML.includes('<u>frame</u>'));
      // The focus into the frame, and inside it onto the pupil's page (its own origin).
      await pageEval(session, () => document.getElementById('preview-frame').focus());
      await frameEval(session, () => {
        window.focus();
        document.body.tabIndex = -1;
        document.body.focus();
      });
      assert.equal(await pageEval(session, () => document.activeElement.id), 'preview-frame');
      await pressCtrlS(session);
      await waitForDisk(join(folder, 'index.html'), '<p>home</p><b>hi</b><i>more</i><u>frame</u>');
      await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');
    });

    test('a save the host refuses keeps the edits marked and shows the error', async () => {
      const { session } = project;
      await openListedFile(session, 'style.css');
      await waitForEditorFile(session, 'style.css');
      await typeAtEnd(session, ' h1 {}');
      // A folder where the file was: the host cannot write it.
      rmSync(join(folder, 'style.css'));
      mkdirSync(join(folder, 'style.css'));
      const asked = answering(project);
      await click(session, '#btn-save-file');
      assert.equal(await asked(1), '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.');
      // No common cause: the badge names none (a permission would be the wrong one).
      assert.equal(await badgeText(session), messages.badgeError);
      assert.equal(await saveButtonText(session), messages.saveButtonUnsaved);
      rmSync(join(folder, 'style.css'), { recursive: true });
      writeFileSync(join(folder, 'style.css'), 'p {}');
      // The alert took the keyboard focus; the shortcut works only in the editor.
      await click(session, '#monaco-editor-container .view-lines');
      await pressCtrlS(session);
      await waitForDisk(join(folder, 'style.css'), 'p {} h1 {}');
    });

    test('a sound file open in the window is never written by Save', async () => {
      const { session } = project;
      const before = readFileSync(join(folder, 'song.mp3'));
      await openListedFile(session, 'song.mp3');
      await waitForPageSignal(session, () => document.getElementById('active-tab-name').textContent === 'song.mp3');
      await click(session, '#btn-save-file');
      await project.settled();
      assert.deepEqual(readFileSync(join(folder, 'song.mp3')), before);
    });

    test('creating: a new name is written empty, a name the host refuses fails with the fixed alert', async () => {
      const { session } = project;
      await click(session, '#btn-add-script-file');
      await waitForEditorFile(session, 'script.js');
      assert.equal(readFileSync(join(folder, 'script.js'), 'utf8'), '');

      const asked = answering(project, 'css');
      await click(session, '#btn-new-file');
      assert.equal(
        await asked(1),
        '새로 만들 파일 이름을 적어주세요. 폴더 안에 만들려면 폴더 이름과 / 를 앞에 붙여요. (예: about.html 또는 pages/about.html)',
      );
      assert.equal(await asked(2), '파일을 만들지 못했습니다. 폴더 접근 권한이 끊겼는지 확인해 주세요.');
      assert.equal(existsSync(join(folder, 'css')), false);
    });

    test('renaming through the host, and the host refusing a name taken on disk', async () => {
      const { session } = project;
      await openListedFile(session, 'about.html');
      await waitForEditorFile(session, 'about.html');
      const renamed = answering(project, 'intro.html');
      await click(session, '#btn-rename-file');
      assert.equal(await renamed(1), messages.renamePrompt);
      await waitForEditorFile(session, 'intro.html');
      assert.equal(readFileSync(join(folder, 'intro.html'), 'utf8'), 'about');
      assert.equal(existsSync(join(folder, 'about.html')), false);

      writeFileSync(join(folder, 'team.html'), 'team');
      const refused = answering(project, 'team.html');
      await click(session, '#btn-rename-file');
      assert.equal(await refused(1), messages.renamePrompt);
      assert.equal(await refused(2), '파일 이름을 바꾸지 못했습니다. 같은 이름의 파일이 있거나 폴더 권한이 끊겼는지 확인해 주세요.');
      assert.equal(readFileSync(join(folder, 'team.html'), 'utf8'), 'team');
      assert.equal(readFileSync(join(folder, 'intro.html'), 'utf8'), 'about');
    });

    test('a picture in a folder renamed into a new one, a new folder on disk, and a move into it', async () => {
      const { session } = project;
      await openListedFile(session, 'img/cat.png');
      const moved = answering(project, 'pictures/고양이.png');
      await click(session, '#btn-rename-file');
      await moved(1);
      await waitForPageSignal(session, () => document.getElementById('active-tab-name').textContent === 'pictures/고양이.png');
      assert.deepEqual(readFileSync(join(folder, 'pictures', '고양이.png')), picture);
      assert.equal(existsSync(join(folder, 'img', 'cat.png')), false);

      const made = answering(project, 'sounds');
      await click(session, '#btn-new-folder');
      assert.equal(await made(1), messages.newFolderPrompt);
      await waitForPageSignal(session, () => Boolean(document.querySelector('#file-list .folder-item .file-name[data-folder="sounds"]')));
      assert.equal(statSync(join(folder, 'sounds')).isDirectory(), true, 'the folder is on disk at once');
      await noDialogSince(project, project.dialogs().length);

      // Taken: known to the page, or only to the disk (the host answers so).
      mkdirSync(join(folder, 'made-outside'));
      for (const name of ['sounds', 'made-outside', 'pictures', '.git']) {
        const taken = answering(project, name);
        await click(session, '#btn-new-folder');
        assert.equal(await taken(1), messages.newFolderPrompt, name);
        assert.equal(
          await taken(2),
          name === '.git' ? '숨김 파일이나 시스템 폴더 이름은 사용할 수 없습니다.' : `'${name}' 이름의 폴더나 파일이 이미 있습니다.`,
          name,
        );
      }

      const sound = readFileSync(join(folder, 'song.mp3'));
      await openListedFile(session, 'song.mp3');
      const intoFolder = answering(project, 'sounds/song.mp3');
      await click(session, '#btn-rename-file');
      await intoFolder(1);
      await waitForPageSignal(session, () => document.getElementById('active-tab-name').textContent === 'sounds/song.mp3');
      assert.deepEqual(readFileSync(join(folder, 'sounds', 'song.mp3')), sound);
      await waitForPageSignal(session, () => !document.querySelector('#file-list .folder-item'));
    });

    test('deleting through the host, down to the last file', async () => {
      const { session } = project;
      await openListedFile(session, 'index.html');
      await waitForEditorFile(session, 'index.html');
      const declined = answering(project, false);
      await click(session, '#btn-delete-file');
      assert.equal(
        await declined(1),
        '"index.html" 파일을 삭제할까요?\n\n삭제하면 되돌리기 어렵습니다.\n\nindex.html을 삭제하면 웹페이지가 바로 열리지 않을 수 있습니다.',
      );
      await noDialogSince(project, project.dialogs().length);
      assert.ok(existsSync(join(folder, 'index.html')));

      // team.html came from outside after the last load: a file operation reads in only the
      // paths it touches, so it is never listed, and deleting never touches it.
      for (;;) {
        const listed = await pageEval(session, () => document.querySelectorAll('#file-list .file-item').length);
        if (listed === 0) break;
        const left = topFiles(folder);
        const current = await pageEval(session, () => document.getElementById('active-tab-name').textContent);
        const deleted = answering(project, true);
        await click(session, '#btn-delete-file');
        assert.match(await deleted(1), /^".+" 파일을 삭제할까요\?\n\n삭제하면 되돌리기 어렵습니다\./);
        await waitForPageSignal(
          session,
          (count) => document.querySelectorAll('#file-list .file-item').length === count,
          { args: [listed - 1] },
        );
        assert.deepEqual(topFiles(folder).sort(), left.filter((name) => name !== current).sort());
      }
      assert.deepEqual(topFiles(folder), ['team.html']);
      await waitForEditorFile(session, '파일 없음');
      await waitForPageSignal(session, () => Boolean(document.getElementById('btn-empty-create-starter')));
    });
  });

  // The project file map as the ZIP export writes it: [path, hex of the bytes] in the map's
  // order (the export adds every entry of the map in order), downloaded under the folder's name.
  async function zippedMap(project) {
    const entries = await readZip(await project.download('#btn-download-zip', 'project.zip'));
    return entries.filter((entry) => !entry.directory).map((entry) => [entry.name, entry.bytes.toString('hex')]);
  }

  // Back to the home view and the same folder opened again: a fresh load.
  async function reopenProject(session) {
    await click(session, '#btn-back-home');
    await waitForPageSignal(session, () => !document.getElementById('home-view').classList.contains('hidden'));
    await pageEval(session, () => document.getElementById('file-list').replaceChildren());
    await openFolderThroughModal(session, { click });
    const current = await waitForPageSignal(
      session,
      () => document.querySelector('#file-list .file-item.active .file-name')?.textContent,
    );
    await waitForEditorFile(session, current);
  }

  // Records the names of the host commands the page invokes from now on: the bridge writes
  // each request as JSON text, {command, args}.
  function recordHostCommands(session) {
    return pageEval(session, () => {
      if (!window.realStringify) {
        window.realStringify = JSON.stringify;
        JSON.stringify = function stringify(value, ...rest) {
          if (value && typeof value.command === 'string' && 'args' in value) window.hostCommands.push(value.command);
          return window.realStringify.call(this, value, ...rest);
        };
      }
      window.hostCommands = [];
    });
  }

  const hostCommands = (session) => pageEval(session, () => window.hostCommands);

  describe('the map after file operations in the window', () => {
    let project;
    let folder;
    const files = {
      'index.html': '<h1>우리 집</h1>',
      'about.html': 'about',
      'c.html': 'c',
      'style.css': 'p {}',
      'song.mp3': Buffer.from([0xff, 0xfb, 0x90, 0x00, 0x80, 0xc3, 0x28, 0x00]),
      'cat.png': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0xff, 0x00]),
      'css/site.css': 'a {}',
      'js/game/main.js': 'let 점수 = 1;',
      'js/util.js': 'export const one = 1;',
      // U+FB00: before any character beyond U+FFFF in the host's byte order, after them in
      // the script's own string order
      '\uFB00.txt': 'ligature',
      '노트.txt': '한글 메모',
      'img/icons/logo.png': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x01, 0x02]),
      // Not UTF-8 (a byte-order mark, then bytes a text decoding replaces): held as text,
      // these bytes do not come back.
      'raw.txt': Buffer.from([0xef, 0xbb, 0xbf, 0x61, 0xff, 0xfe, 0x80]),
      'beep.mp3': Buffer.from([0xff, 0xfb, 0x10, 0x80]),
      '.env': 'SECRET=1',
      'node_modules/lib/index.js': 'module.exports = 1;',
    };

    before(async () => {
      project = await road.openProject('project', files);
      folder = project.folder;
    });

    after(() => project?.close());

    async function createByName(session, name) {
      const asked = answering(project, name);
      await click(session, '#btn-new-file');
      assert.equal(await asked(1), messages.newFilePrompt);
      await waitForEditorFile(session, name);
    }

    async function renameCurrent(session, from, to) {
      await openListedFile(session, from);
      await waitForPageSignal(session, (from) => document.getElementById('active-tab-name').textContent === from, {
        args: [from],
      });
      const asked = answering(project, to);
      await click(session, '#btn-rename-file');
      assert.equal(await asked(1), messages.renamePrompt);
      await waitForPageSignal(session, (to) => document.getElementById('active-tab-name').textContent === to, {
        args: [to],
      });
    }

    async function deleteFile(session, path) {
      await openListedFile(session, path);
      await waitForEditorFile(session, path);
      const asked = answering(project, true);
      await click(session, '#btn-delete-file');
      await asked(1);
      await waitForPageSignal(
        session,
        (path) => !document.querySelector(`#file-list .file-name[title="${path}"]`),
        { args: [path] },
      );
    }

    test('after each operation the map equals a fresh load, and only a change of kind lists the folder', async () => {
      const { session } = project;
      // commands: the host commands the operation invokes.
      const operations = [
        {
          name: 'create at the top',
          commands: ['project_file_exists', 'write_project_file'],
          run: () => createByName(session, 'b.html'),
        },
        {
          name: 'create a name beyond U+FFFF',
          commands: ['project_file_exists', 'write_project_file'],
          run: () => createByName(session, '\u{1F600}.txt'),
        },
        {
          name: 'rename a text file',
          commands: ['rename_project_file'],
          run: () => renameCurrent(session, 'about.html', 'intro.html'),
        },
        {
          name: 'rename a sound file (a Blob)',
          commands: ['rename_project_file'],
          run: () => renameCurrent(session, 'song.mp3', 'tune.mp3'),
        },
        {
          // A text turning into an image needs the bytes again: the only operation that lists.
          name: 'rename a text file to an image name',
          commands: ['rename_project_file', 'bundle:ticket'],
          run: () => renameCurrent(session, 'raw.txt', 'raw.png'),
        },
        {
          name: 'rename a sound file to a text name',
          commands: ['rename_project_file', 'bundle:ticket'],
          run: () => renameCurrent(session, 'beep.mp3', 'beep.txt'),
        },
        {
          name: 'rename a file with unsaved edits',
          commands: ['write_project_file', 'rename_project_file'],
          run: async () => {
            await openListedFile(session, 'style.css');
            await waitForEditorFile(session, 'style.css');
            await click(session, '#btn-toggle-edit');
            await typeAtEnd(session, ' h1 {}');
            const asked = answering(project, true, 'main.css');
            await click(session, '#btn-rename-file');
            assert.equal(await asked(1), '저장되지 않은 변경 사항이 있습니다. 먼저 저장한 뒤 이름을 바꿀까요?');
            assert.equal(await asked(2), messages.renamePrompt);
            await waitForEditorFile(session, 'main.css');
            assert.equal(readFileSync(join(folder, 'main.css'), 'utf8'), 'p {} h1 {}');
          },
        },
        {
          name: 'rename a picture',
          commands: ['rename_project_file'],
          run: () => renameCurrent(session, 'cat.png', 'kitty.png'),
        },
        {
          name: 'rename a picture in a folder',
          commands: ['rename_project_file'],
          run: () => renameCurrent(session, 'img/icons/logo.png', 'img/icons/mark.png'),
        },
        {
          name: 'move a text file into a new folder',
          commands: ['rename_project_file'],
          run: () => renameCurrent(session, 'css/site.css', 'styles/site.css'),
        },
        {
          name: 'move a picture into a new folder',
          commands: ['rename_project_file'],
          run: () => renameCurrent(session, 'img/icons/mark.png', 'images/고양이.png'),
        },
        {
          name: 'make a folder and a file in it',
          commands: ['create_project_folder', 'project_file_exists', 'write_project_file'],
          run: async () => {
            const asked = answering(project, 'pages', 'pages/more.html');
            await click(session, '#btn-new-folder');
            assert.equal(await asked(1), messages.newFolderPrompt);
            await click(session, '#file-list .folder-item .file-name[data-folder="pages"]');
            assert.equal(
              await asked(2),
              '"pages" 폴더 안에 만들 파일 이름을 / 뒤에 적어주세요. (예: pages/about.html)',
            );
            await waitForEditorFile(session, 'pages/more.html');
          },
        },
        {
          name: 'delete a file in a subfolder',
          commands: ['delete_project_file'],
          run: () => deleteFile(session, 'js/game/main.js'),
        },
        {
          name: 'delete the current file',
          commands: ['delete_project_file'],
          run: () => deleteFile(session, 'index.html'),
        },
      ];
      for (const operation of operations) {
        await recordHostCommands(session);
        await operation.run();
        const commands = await hostCommands(session);
        const after = await zippedMap(project);
        await reopenProject(session);
        const fresh = await zippedMap(project);
        assert.deepEqual(after, fresh, `${operation.name}: the map equals a fresh load`);
        assert.deepEqual(commands, operation.commands, `${operation.name}: host commands`);
      }
      const paths = (await zippedMap(project)).map(([path]) => path);
      for (const path of ['b.html', '\u{1F600}.txt', 'intro.html', 'tune.mp3', 'main.css', 'raw.png', 'beep.txt', 'kitty.png', 'styles/site.css', 'images/고양이.png', 'pages/more.html']) {
        assert.ok(paths.includes(path), `${path} in ${paths.join(' ')}`);
      }
      for (const path of ['about.html', 'song.mp3', 'style.css', 'js/game/main.js', 'index.html', 'raw.txt', 'beep.mp3', 'cat.png', 'css/site.css', 'img/icons/logo.png', 'img/icons/mark.png']) {
        assert.ok(!paths.includes(path), `${path} gone from ${paths.join(' ')}`);
      }
    });

    test('a name that appeared from outside is not overwritten, and the map takes it', async () => {
      const { session } = project;
      writeFileSync(join(folder, 'outside.js'), 'made outside');
      await recordHostCommands(session);
      const asked = answering(project, 'outside.js');
      await click(session, '#btn-new-file');
      assert.equal(await asked(1), messages.newFilePrompt);
      assert.equal(await asked(2), messages.fileAlreadyThere('outside.js'));
      await waitForEditorFile(session, 'outside.js');
      assert.equal(await editorText(session), 'made outside');
      assert.equal(readFileSync(join(folder, 'outside.js'), 'utf8'), 'made outside');
      assert.equal((await hostCommands(session))[0], 'project_file_exists');
      assert.ok(!(await hostCommands(session)).includes('write_project_file'));
      const after = await zippedMap(project);
      await reopenProject(session);
      assert.deepEqual(after, await zippedMap(project));
    });

    test('the loading line counts the files read, up to the total', async () => {
      const { session } = project;
      const total = (await zippedMap(project)).length;
      await pageEval(session, watchLoadingLines);
      await reopenProject(session);
      const lines = await pageEval(session, () => window.loadingLines);
      assert.equal(lines[0], messages.filesLoading);
      assert.equal(lines.at(-1), `파일을 불러오는 중입니다... (${total}/${total})`);
      for (const line of lines.slice(1)) {
        assert.match(line, new RegExp(`^파일을 불러오는 중입니다\\.\\.\\. \\(\\d+/${total}\\)$`));
      }
    });
  });
});
