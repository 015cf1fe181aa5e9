// Project opening on the desktop road: the real window, the host's folder dialog answered
// through the test seam, and the native listing and write commands on a real folder.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  answerConfirms,
  confirmsAsked,
  frameEval,
  launchApp,
  openFolderThroughModal,
  pageEval,
  waitForPageReady,
  waitForPageSignal,
  waitForPreviewPage,
  windowSettled,
} from './desktop-harness.js';
import { messages } from './views.js';

const allBytes = Uint8Array.from({ length: 256 }, (_, index) => index);

const fileRows = (session) =>
  waitForPageSignal(session, () => {
    const items = [...document.querySelectorAll('#file-list .file-item')];
    if (items.length === 0 || !document.querySelector('#file-list .file-item.active')) return null;
    return items.map((item) => ({
      badge: item.querySelector('.file-icon').textContent,
      name: item.querySelector('.file-name').textContent,
      active: item.classList.contains('active'),
    }));
  });

describe('opening a project folder in the desktop window', () => {
  let scratch;

  before(() => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-desktop-open-'));
  });

  after(() => rmSync(scratch, { recursive: true, force: true }));

  test('a real folder is listed with the native rules and index.html opens', async () => {
    const project = join(scratch, '쿠키 게임');
    mkdirSync(join(project, 'css'), { recursive: true });
    mkdirSync(join(project, 'node_modules', 'lib'), { recursive: true });
    mkdirSync(join(project, 'img'), { recursive: true });
    writeFileSync(join(project, 'index.html'), '<h1>쿠키</h1>');
    writeFileSync(join(project, 'css', 'style.css'), 'h1 { color: red; }');
    writeFileSync(join(project, 'node_modules', 'lib', 'index.js'), 'x');
    writeFileSync(join(project, '.env'), 'SECRET=1');
    writeFileSync(join(project, 'main.ts'), 'let a: number;');
    writeFileSync(join(project, 'img', 'logo.png'), allBytes);
    writeFileSync(join(project, 'logo.webp'), allBytes);
    writeFileSync(join(project, 'song.mp3'), allBytes);
    // Not valid UTF-8, and a second file that starts with a byte-order mark.
    writeFileSync(join(project, 'notes.txt'), Buffer.from([0x61, 0xff, 0x62]));
    writeFileSync(join(project, 'bom.md'), Buffer.from([0xef, 0xbb, 0xbf, 0x68, 0x69]));

    const app = await launchApp({ folderToPick: project });
    try {
      await answerConfirms(app.session, true);
      await openFolderThroughModal(app.session);
      const rows = await fileRows(app.session);
      assert.deepEqual(rows, [
        { badge: 'HTML', name: 'index.html', active: true },
        { badge: 'MD', name: 'bom.md', active: false },
        { badge: 'CSS', name: 'css/style.css', active: false },
        { badge: 'IMG', name: 'img/logo.png', active: false },
        { badge: 'IMG', name: 'logo.webp', active: false },
        { badge: 'TXT', name: 'notes.txt', active: false },
        { badge: 'FILE', name: 'song.mp3', active: false },
      ]);
      const page = await pageEval(app.session, async () => ({
        title: document.getElementById('project-title').textContent,
        home: document.getElementById('home-view').classList.contains('hidden'),
        confirms: window.__confirms,
      }));
      assert.deepEqual(page, { title: '쿠키 게임', home: true, confirms: [] });

      // The in-memory copies, read back through the in-window virtual server (from the
      // preview's page, in the preview's origin).
      await waitForPreviewPage(app.session);
      const served = await frameEval(app.session, async () => {
        const read = async (path) => [...new Uint8Array(await (await fetch(path)).arrayBuffer())];
        return {
          png: await read('img/logo.png'),
          webp: await read('logo.webp'),
          mp3: await read('song.mp3'),
          notes: await read('notes.txt'),
          bom: await read('bom.md'),
        };
      });
      assert.deepEqual(served.png, [...allBytes], 'png bytes intact');
      assert.deepEqual(served.webp, [...allBytes], 'webp bytes intact');
      assert.deepEqual(served.mp3, [...allBytes], 'mp3 bytes intact');
      assert.deepEqual(served.notes, [0x61, 0xef, 0xbf, 0xbd, 0x62], 'a malformed byte becomes U+FFFD');
      assert.deepEqual(served.bom, [0x68, 0x69], 'the byte-order mark is dropped');
    } finally {
      await app.quit();
    }
  });

  test('an empty folder gets the offer; accepting writes an empty index.html and opens it', async () => {
    const project = join(scratch, 'empty');
    mkdirSync(project);
    const app = await launchApp({ folderToPick: project });
    try {
      await answerConfirms(app.session, true);
      await openFolderThroughModal(app.session);
      const rows = await fileRows(app.session);
      assert.deepEqual(rows, [{ badge: 'HTML', name: 'index.html', active: true }]);
      assert.ok(existsSync(join(project, 'index.html')));
      assert.equal(readFileSync(join(project, 'index.html')).length, 0);
      const confirms = await confirmsAsked(app.session);
      assert.deepEqual(confirms, [
        '빈 프로젝트 폴더에 index.html 파일을 만들까요?\n\n생성될 파일:\n- index.html (빈 파일)\n\n확인을 누르면 현재 프로젝트 폴더 안에 위 파일이 만들어집니다.',
      ]);
      // The desktop road never fills the recent-project list.
      await pageEval(app.session, () => document.getElementById('btn-back-home').click());
      await waitForPageSignal(app.session, () => !document.getElementById('home-view').classList.contains('hidden'));
      await windowSettled(app.session);
      const recent = await pageEval(app.session, () => document.querySelectorAll('#recent-list .project-card').length);
      assert.equal(recent, 0);
    } finally {
      await app.quit();
    }
  });

  test('declining the offer writes nothing and shows the empty state', async () => {
    const project = join(scratch, 'empty-declined');
    mkdirSync(project);
    const app = await launchApp({ folderToPick: project });
    try {
      await answerConfirms(app.session, false);
      await openFolderThroughModal(app.session);
      // The empty list is drawn once the folder is read; the question comes after the page
      // has also read its drafts.
      const state = await waitForPageSignal(app.session, () => {
        const empty = document.querySelector('#file-list .empty-file-tree');
        if (!empty || window.__confirms.length === 0) return null;
        return {
          line: empty.querySelector('p').textContent,
          workspace: !document.getElementById('workspace-view').classList.contains('hidden'),
          confirms: window.__confirms.length,
        };
      });
      assert.deepEqual(state, { line: messages.noFilesYet, workspace: true, confirms: 1 });
      assert.deepEqual(readdirSync(project), []);
    } finally {
      await app.quit();
    }
  });

  test('in the host the browser controls show, and a cancelled folder dialog changes nothing', async () => {
    const app = await launchApp({ folderToPick: '' });
    try {
      await waitForPageReady(app.session);
      const controls = await pageEval(app.session, async () => ({
        openBrowserHidden: document.getElementById('btn-open-browser').classList.contains('hidden'),
        headerRun: document.getElementById('btn-header-run').textContent,
        launcherStatus: document.getElementById('native-server-status').textContent,
      }));
      assert.deepEqual(controls, {
        openBrowserHidden: false,
        headerRun: '브라우저로 열기',
        launcherStatus: '프로젝트 폴더를 선택하면 localhost 서버가 열립니다.',
      });
      await openFolderThroughModal(app.session);
      // The dialog's answer (cancelled) has come back once the page is quiet.
      await windowSettled(app.session);
      const page = await pageEval(app.session, async () => ({
        home: !document.getElementById('home-view').classList.contains('hidden'),
        modal: document.getElementById('modal-confirm') !== null,
      }));
      assert.deepEqual(page, { home: true, modal: false });
    } finally {
      await app.quit();
    }
  });

  test('while the pupil is in the folder dialog the editor is made, and index.html shows once chosen', async () => {
    const project = join(scratch, '고르는 중');
    mkdirSync(project);
    writeFileSync(join(project, 'index.html'), '<p>골랐다</p>');
    // The dialog answers after three seconds, as a pupil's choice takes time.
    const app = await launchApp({ folderToPick: project, env: { TOLAMI_TEST_PICK_DELAY_MS: '3000' } });
    try {
      await openFolderThroughModal(app.session);
      const whileChoosing = await waitForPageSignal(app.session, () =>
        window.monaco?.editor.getEditors().length === 1
          ? { home: !document.getElementById('home-view').classList.contains('hidden') }
          : null,
      );
      assert.deepEqual(whileChoosing, { home: true }, 'the editor is made before the dialog answers');
      const shown = await waitForPageSignal(app.session, () => {
        const model = window.monaco.editor.getEditors()[0].getModel();
        return model?.uri.path === '/index.html' ? model.getValue() : null;
      });
      assert.equal(shown, '<p>골랐다</p>');
    } finally {
      await app.quit();
    }
  });
});
