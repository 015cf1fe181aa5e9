// The editor's save and the file operations on the desktop road: the real window of a test
// build, a project folder on disk, the page's alerts, confirms and prompts answered through
// WebDriver's user-prompt commands, and real key presses in the editor.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  frameEval,
  launchApp,
  openFolderThroughModal,
  pageEval,
  waitForFrameSignal,
  waitForPageSignal,
  windowSettled,
} from './desktop-harness.js';
import { poll } from './wait.js';
import { readZip } from './zip-reader.js';
import { watchLoadingLines } from './file-list-watch.js';
import { monacoPath } from '../../web/vendor-paths.js';
import { editorActionLabel, editorKoreanText } from './editor-steps.js';
import { messages } from './views.js';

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

// Waits for the page's next alert, confirm or prompt, answers it and returns its text.
// answer: true accepts, false dismisses, a string is typed into a prompt and accepted.
async function answerDialog(session, answer = true) {
  const { text } = await poll(() => session.getAlertText().then((text) => ({ text }), () => null), 'a dialog');
  if (typeof answer === 'string') await session.sendAlertText(answer);
  if (answer === false) await session.dismissAlert();
  else await session.acceptAlert();
  return text;
}

// The files (not the folders) directly in `folder`.
const topFiles = (folder) => readdirSync(folder).filter((name) => !statSync(join(folder, name)).isDirectory());

// The page's dialog, if one is open once the page is quiet, or null. A script can't run while
// a dialog is open: then there is one.
async function dialogOpenOnceSettled(session) {
  await windowSettled(session).catch(() => {});
  try {
    const text = await session.getAlertText();
    return text;
  } catch {
    return null;
  }
}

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

async function keyPresses(session, keys) {
  const actions = [];
  for (const key of keys) {
    if (Array.isArray(key)) {
      for (const part of key) actions.push({ type: 'keyDown', value: part });
      for (const part of [...key].reverse()) actions.push({ type: 'keyUp', value: part });
    } else {
      actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    }
  }
  await session.performActions([{ type: 'key', id: 'keyboard', actions }]);
  await session.releaseActions();
}

const control = '\uE009';
const endKey = '\uE010';

async function typeAtEnd(session, text) {
  await click(session, '#monaco-editor-container .view-lines');
  await keyPresses(session, [[control, endKey], ...text]);
}

function pressCtrlS(session) {
  return keyPresses(session, [[control, 's']]);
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
  let app;
  let scratch;
  let project;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-fileops-'));
    project = join(scratch, 'project');
    mkdirSync(join(project, 'img'), { recursive: true });
    writeFileSync(join(project, 'index.html'), '<p>home</p>');
    writeFileSync(join(project, 'about.html'), 'about');
    writeFileSync(join(project, 'style.css'), 'p {}');
    writeFileSync(join(project, 'song.mp3'), Buffer.from([0xff, 0xfb, 0x90, 0x00, 0xc3, 0x28]));
    writeFileSync(join(project, 'img', 'cat.png'), picture);
    app = await launchApp({ folderToPick: project });
    await openFolderThroughModal(app.session, { click });
    await waitForEditorFile(app.session, 'index.html');
  });

  after(async () => {
    await app?.quit();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('the editor loads from the application itself, in Korean', async () => {
    const base = await pageEval(app.session, () =>
      [...document.scripts].map((script) => script.src).find((src) => src.endsWith('/loader.js')),
    );
    assert.equal(base, `tolami://app${monacoPath}/loader.js`);
    assert.equal(await editorText(app.session), '<p>home</p>');
    const find = editorKoreanText('vs/editor/contrib/find/browser/findController', 'Find');
    assert.equal(await pageEval(app.session, editorActionLabel, 'actions.find'), find);
  });

  test('Ctrl+S in the editor writes the current file through the host', async () => {
    const { session } = app;
    await click(session, '#btn-toggle-edit');
    assert.equal(await badgeText(session), messages.badgeUnsaved);
    await typeAtEnd(session, '<b>hi</b>');
    assert.equal(await saveButtonText(session), messages.saveButtonUnsaved);
    await pressCtrlS(session);
    await waitForDisk(join(project, 'index.html'), '<p>home</p><b>hi</b>');
    await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');
    assert.equal(await badgeText(session), messages.badgeSaved);
  });

  test('Ctrl+S with the focus outside the editor saves the current file, and the window keeps the key', async () => {
    const { session } = app;
    await typeAtEnd(session, '<i>more</i>');
    assert.equal(await saveButtonText(session), messages.saveButtonUnsaved);
    await pageEval(session, () => {
      document.activeElement?.blur();
      window.addEventListener('keydown', (event) => {
        if (event.code === 'KeyS') window.__saveKeyKept = event.defaultPrevented;
      });
    });
    await pressCtrlS(session);
    await waitForDisk(join(project, 'index.html'), '<p>home</p><b>hi</b><i>more</i>');
    await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');
    assert.equal(await pageEval(session, () => window.__saveKeyKept), true, 'no "save page" of its own');
  });

  test('Ctrl+S with the focus in the preview frame saves the current file: the frame forwards the key', async () => {
    const { session } = app;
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
    await waitForDisk(join(project, 'index.html'), '<p>home</p><b>hi</b><i>more</i><u>frame</u>');
    await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');
  });

  test('a save the host refuses keeps the edits marked and shows the error', async () => {
    const { session } = app;
    await openListedFile(session, 'style.css');
    await waitForEditorFile(session, 'style.css');
    await typeAtEnd(session, ' h1 {}');
    // A folder where the file was: the host cannot write it.
    rmSync(join(project, 'style.css'));
    mkdirSync(join(project, 'style.css'));
    await click(session, '#btn-save-file');
    assert.equal(
      await answerDialog(session),
      '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.',
    );
    // No common cause: the badge names none (a permission would be the wrong one).
    assert.equal(await badgeText(session), messages.badgeError);
    assert.equal(await saveButtonText(session), messages.saveButtonUnsaved);
    rmSync(join(project, 'style.css'), { recursive: true });
    writeFileSync(join(project, 'style.css'), 'p {}');
    // The alert took the keyboard focus; the shortcut works only in the editor.
    await click(session, '#monaco-editor-container .view-lines');
    await pressCtrlS(session);
    await waitForDisk(join(project, 'style.css'), 'p {} h1 {}');
  });

  test('a sound file open in the window is never written by Save', async () => {
    const { session } = app;
    const before = readFileSync(join(project, 'song.mp3'));
    await openListedFile(session, 'song.mp3');
    await waitForPageSignal(session, () => document.getElementById('active-tab-name').textContent === 'song.mp3');
    await click(session, '#btn-save-file');
    await windowSettled(session);
    assert.deepEqual(readFileSync(join(project, 'song.mp3')), before);
  });

  test('creating: a new name is written empty, a name the host refuses fails with the fixed alert', async () => {
    const { session } = app;
    await click(session, '#btn-add-script-file');
    await waitForEditorFile(session, 'script.js');
    assert.equal(readFileSync(join(project, 'script.js'), 'utf8'), '');

    await click(session, '#btn-new-file');
    assert.equal(
      await answerDialog(session, 'css'),
      '새로 만들 파일 이름을 적어주세요. 폴더 안에 만들려면 폴더 이름과 / 를 앞에 붙여요. (예: about.html 또는 pages/about.html)',
    );
    assert.equal(
      await answerDialog(session),
      '파일을 만들지 못했습니다. 폴더 접근 권한이 끊겼는지 확인해 주세요.',
    );
    assert.equal(existsSync(join(project, 'css')), false);
  });

  test('a file made outside the window after loading is not emptied by creation', async () => {
    const { session } = app;
    writeFileSync(join(project, 'notes.txt'), 'written by hand');
    await click(session, '#btn-new-file');
    await answerDialog(session, 'notes.txt');
    assert.equal(await answerDialog(session), 'notes.txt 파일이 이미 있습니다.');
    await waitForEditorFile(session, 'notes.txt');
    assert.equal(await editorText(session), 'written by hand');
    assert.equal(readFileSync(join(project, 'notes.txt'), 'utf8'), 'written by hand');
  });

  test('renaming through the host, and the host refusing a name taken on disk', async () => {
    const { session } = app;
    await openListedFile(session, 'about.html');
    await waitForEditorFile(session, 'about.html');
    await click(session, '#btn-rename-file');
    assert.equal(await answerDialog(session, 'intro.html'), messages.renamePrompt);
    await waitForEditorFile(session, 'intro.html');
    assert.equal(readFileSync(join(project, 'intro.html'), 'utf8'), 'about');
    assert.equal(existsSync(join(project, 'about.html')), false);

    writeFileSync(join(project, 'team.html'), 'team');
    await click(session, '#btn-rename-file');
    await answerDialog(session, 'team.html');
    assert.equal(
      await answerDialog(session),
      '파일 이름을 바꾸지 못했습니다. 같은 이름의 파일이 있거나 폴더 권한이 끊겼는지 확인해 주세요.',
    );
    assert.equal(readFileSync(join(project, 'team.html'), 'utf8'), 'team');
    assert.equal(readFileSync(join(project, 'intro.html'), 'utf8'), 'about');
  });

  test('a picture in a folder renamed into a new one, a new folder on disk, and a move into it', async () => {
    const { session } = app;
    await openListedFile(session, 'img/cat.png');
    await click(session, '#btn-rename-file');
    await answerDialog(session, 'pictures/고양이.png');
    await waitForPageSignal(session, () => document.getElementById('active-tab-name').textContent === 'pictures/고양이.png');
    assert.deepEqual(readFileSync(join(project, 'pictures', '고양이.png')), picture);
    assert.equal(existsSync(join(project, 'img', 'cat.png')), false);

    await click(session, '#btn-new-folder');
    assert.equal(await answerDialog(session, 'sounds'), messages.newFolderPrompt);
    await waitForPageSignal(session, () => Boolean(document.querySelector('#file-list .folder-item .file-name[data-folder="sounds"]')));
    assert.equal(statSync(join(project, 'sounds')).isDirectory(), true, 'the folder is on disk at once');
    assert.equal(await dialogOpenOnceSettled(session), null);

    // Taken: known to the page, or only to the disk (the host answers so).
    mkdirSync(join(project, 'made-outside'));
    for (const name of ['sounds', 'made-outside', 'pictures', '.git']) {
      await click(session, '#btn-new-folder');
      await answerDialog(session, name);
      assert.equal(
        await answerDialog(session),
        name === '.git' ? '숨김 파일이나 시스템 폴더 이름은 사용할 수 없습니다.' : `'${name}' 이름의 폴더나 파일이 이미 있습니다.`,
        name,
      );
    }

    const sound = readFileSync(join(project, 'song.mp3'));
    await openListedFile(session, 'song.mp3');
    await click(session, '#btn-rename-file');
    await answerDialog(session, 'sounds/song.mp3');
    await waitForPageSignal(session, () => document.getElementById('active-tab-name').textContent === 'sounds/song.mp3');
    assert.deepEqual(readFileSync(join(project, 'sounds', 'song.mp3')), sound);
    await waitForPageSignal(session, () => !document.querySelector('#file-list .folder-item'));
  });

  test('deleting through the host, down to the last file', async () => {
    const { session } = app;
    await openListedFile(session, 'index.html');
    await waitForEditorFile(session, 'index.html');
    await click(session, '#btn-delete-file');
    assert.equal(
      await answerDialog(session, false),
      '"index.html" 파일을 삭제할까요?\n\n삭제하면 되돌리기 어렵습니다.\n\nindex.html을 삭제하면 웹페이지가 바로 열리지 않을 수 있습니다.',
    );
    assert.equal(await dialogOpenOnceSettled(session), null);
    assert.ok(existsSync(join(project, 'index.html')));

    // team.html came from outside after the last load: a file operation reads in only the
    // paths it touches, so it is never listed, and deleting never touches it.
    for (;;) {
      const listed = await pageEval(session, () => document.querySelectorAll('#file-list .file-item').length);
      if (listed === 0) break;
      const left = topFiles(project);
      const current = await pageEval(session, () => document.getElementById('active-tab-name').textContent);
      await click(session, '#btn-delete-file');
      assert.match(await answerDialog(session, true), /^".+" 파일을 삭제할까요\?\n\n삭제하면 되돌리기 어렵습니다\./);
      await waitForPageSignal(
        session,
        (count) => document.querySelectorAll('#file-list .file-item').length === count,
        { args: [listed - 1] },
      );
      assert.deepEqual(topFiles(project).sort(), left.filter((name) => name !== current).sort());
    }
    assert.deepEqual(topFiles(project), ['team.html']);
    await waitForEditorFile(session, '파일 없음');
    await waitForPageSignal(session, () => Boolean(document.getElementById('btn-empty-create-starter')));
  });
});

// The project file map as the ZIP export writes it: [path, hex of the bytes] in the map's
// order (the export adds every entry of the map in order). The window saves the download
// into `saveFolder` under the folder's name.
async function mapThroughZip(session, saveFolder, name) {
  const file = join(saveFolder, `${name}.zip`);
  rmSync(file, { force: true });
  await click(session, '#btn-download-zip');
  const entries = await poll(() => readZip(readFileSync(file)).catch(() => null), `the download ${file}`, { retryErrors: true });
  rmSync(file);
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
  let app;
  let scratch;
  let project;
  let saveFolder;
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
    scratch = mkdtempSync(join(tmpdir(), 'tolami-filemap-'));
    project = join(scratch, 'project');
    saveFolder = join(scratch, 'downloads');
    mkdirSync(saveFolder);
    for (const [path, content] of Object.entries(files)) {
      mkdirSync(join(project, path, '..'), { recursive: true });
      writeFileSync(join(project, path), content);
    }
    app = await launchApp({ folderToPick: project, saveFolder });
    await openFolderThroughModal(app.session, { click });
    await waitForEditorFile(app.session, 'index.html');
  });

  after(async () => {
    await app?.quit();
    rmSync(scratch, { recursive: true, force: true });
  });

  async function createByName(session, name) {
    await click(session, '#btn-new-file');
    await answerDialog(session, name);
    await waitForEditorFile(session, name);
  }

  async function renameCurrent(session, from, to) {
    await openListedFile(session, from);
    await waitForPageSignal(session, (from) => document.getElementById('active-tab-name').textContent === from, {
      args: [from],
    });
    await click(session, '#btn-rename-file');
    await answerDialog(session, to);
    await waitForPageSignal(session, (to) => document.getElementById('active-tab-name').textContent === to, {
      args: [to],
    });
  }

  async function deleteFile(session, path) {
    await openListedFile(session, path);
    await waitForEditorFile(session, path);
    await click(session, '#btn-delete-file');
    await answerDialog(session, true);
    await waitForPageSignal(
      session,
      (path) => !document.querySelector(`#file-list .file-name[title="${path}"]`),
      { args: [path] },
    );
  }

  test('after each operation the map equals a fresh load, and only a change of kind lists the folder', async () => {
    const { session } = app;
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
          await click(session, '#btn-rename-file');
          assert.equal(
            await answerDialog(session, true),
            '저장되지 않은 변경 사항이 있습니다. 먼저 저장한 뒤 이름을 바꿀까요?',
          );
          await answerDialog(session, 'main.css');
          await waitForEditorFile(session, 'main.css');
          assert.equal(readFileSync(join(project, 'main.css'), 'utf8'), 'p {} h1 {}');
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
          await click(session, '#btn-new-folder');
          assert.equal(await answerDialog(session, 'pages'), messages.newFolderPrompt);
          await click(session, '#file-list .folder-item .file-name[data-folder="pages"]');
          assert.equal(
            await answerDialog(session, 'pages/more.html'),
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
      const after = await mapThroughZip(session, saveFolder, 'project');
      await reopenProject(session);
      const fresh = await mapThroughZip(session, saveFolder, 'project');
      assert.deepEqual(after, fresh, `${operation.name}: the map equals a fresh load`);
      assert.deepEqual(commands, operation.commands, `${operation.name}: host commands`);
    }
    const paths = (await mapThroughZip(session, saveFolder, 'project')).map(([path]) => path);
    for (const path of ['b.html', '\u{1F600}.txt', 'intro.html', 'tune.mp3', 'main.css', 'raw.png', 'beep.txt', 'kitty.png', 'styles/site.css', 'images/고양이.png', 'pages/more.html']) {
      assert.ok(paths.includes(path), `${path} in ${paths.join(' ')}`);
    }
    for (const path of ['about.html', 'song.mp3', 'style.css', 'js/game/main.js', 'index.html', 'raw.txt', 'beep.mp3', 'cat.png', 'css/site.css', 'img/icons/logo.png', 'img/icons/mark.png']) {
      assert.ok(!paths.includes(path), `${path} gone from ${paths.join(' ')}`);
    }
  });

  test('a name that appeared from outside is not overwritten, and the map takes it', async () => {
    const { session } = app;
    writeFileSync(join(project, 'outside.js'), 'made outside');
    await recordHostCommands(session);
    await click(session, '#btn-new-file');
    await answerDialog(session, 'outside.js');
    assert.equal(await answerDialog(session), 'outside.js 파일이 이미 있습니다.');
    await waitForEditorFile(session, 'outside.js');
    assert.equal(await editorText(session), 'made outside');
    assert.equal(readFileSync(join(project, 'outside.js'), 'utf8'), 'made outside');
    assert.equal((await hostCommands(session))[0], 'project_file_exists');
    assert.ok(!(await hostCommands(session)).includes('write_project_file'));
    const after = await mapThroughZip(session, saveFolder, 'project');
    await reopenProject(session);
    assert.deepEqual(after, await mapThroughZip(session, saveFolder, 'project'));
  });

  test('the loading line counts the files read, up to the total', async () => {
    const { session } = app;
    const total = (await mapThroughZip(session, saveFolder, 'project')).length;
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
