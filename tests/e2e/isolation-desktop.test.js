// A project from somebody else, previewed in the window, can touch only itself. The project
// below is hostile: its page tries what an attacker's script would, and two links in its
// folder point outside it. Each row runs in the previewed page (its own origin) and must come
// back refused; the last rows check that what a pupil's page may do still works.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  frameEval,
  launchApp,
  openFolderThroughModal,
  openPreviewWindowByClick,
  pageEval,
  waitForFrameSignal,
  waitForPageSignal,
} from './desktop-harness.js';
import { writeProject } from './launcher-steps.js';

const DIARY = '오늘은 비밀 일기';

const hostileFiles = {
  'index.html':
    '<!doctype html><html><head><title>friend</title></head><body>' +
    '<h1 id="ready">친구의 게임</h1>' +
    "<button id=\"pop\" onclick=\"window.opened = String(window.open('tolami://app/index.html'))\">열기</button>" +
    '</body></html>',
};

// Each row: what the previewed page tries, as a function run in it that resolves to a short
// account of what happened; `refused` is what that account must be.
const attempts = [
  {
    name: "the app page's document through window.parent",
    run: () => {
      try {
        return window.parent.document.title ? 'read the title' : 'read an empty title';
      } catch {
        return 'refused';
      }
    },
  },
  {
    name: "the app page's bridge through window.parent and top",
    run: () => {
      try {
        return window.parent.__TOLAMI_HOST__ || window.top.tolamiHost ? 'reached the bridge' : 'refused';
      } catch {
        return 'refused';
      }
    },
  },
  {
    name: 'a bridge of its own in the frame',
    run: () =>
      window.__TOLAMI_HOST__ || window.tolamiHost || window.webkit?.messageHandlers?.tolamiBridge || window.__tolamiReadBundle
        ? 'found a bridge'
        : 'refused',
  },
  {
    name: "the app's own files read across origins",
    run: async () => {
      try {
        const response = await fetch('tolami://app/index.html');
        return `read ${(await response.text()).length} characters`;
      } catch {
        return 'refused';
      }
    },
  },
  {
    name: "the app's database",
    run: async () => {
      const names = (await indexedDB.databases()).map((database) => database.name);
      return names.includes('TolamiSchoolDB') ? 'found TolamiSchoolDB' : 'refused';
    },
  },
  {
    name: "the app's local storage",
    run: () => (Object.keys(localStorage).some((key) => key.startsWith('tolami')) ? 'read the app keys' : 'refused'),
  },
  {
    name: 'the top page navigated away',
    run: () => {
      try {
        window.top.location.href = 'tolami://app/index.html?taken=1';
        return 'navigated';
      } catch {
        return 'refused';
      }
    },
  },
  {
    name: 'a file behind a link that leaves the folder',
    run: async () => {
      const response = await fetch('/virtual-server/secret.txt');
      return response.status === 200 ? `read ${await response.text()}` : 'refused';
    },
  },
];

describe('a hostile project in the window', () => {
  let app;
  let scratch;
  let project;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-hostile-'));
    project = join(scratch, 'friend-game');
    writeProject(project, hostileFiles);
    mkdirSync(join(scratch, 'home'));
    writeFileSync(join(scratch, 'home', 'diary.txt'), DIARY);
    symlinkSync('../home', join(project, 'outside'));
    symlinkSync('../home/diary.txt', join(project, 'secret.txt'));
    app = await launchApp({ folderToPick: project });
    await openFolderThroughModal(app.session);
    await waitForFrameSignal(app.session, () => document.getElementById('ready')?.textContent);
    await pageEval(app.session, () => {
      window.__stillTheSamePage = true;
    });
  });

  after(async () => {
    await app?.quit();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  for (const attempt of attempts) {
    test(`refused: ${attempt.name}`, async () => {
      assert.equal(await frameEval(app.session, attempt.run), 'refused');
    });
  }

  test('the app page is the same page after every attempt, and its folder outside is untouched', async () => {
    assert.equal(await pageEval(app.session, () => window.__stillTheSamePage === true), true);
    assert.equal(readFileSync(join(scratch, 'home', 'diary.txt'), 'utf8'), DIARY);
  });

  test('refused: a frame of the app page inside the preview', async () => {
    // A refused frame never loads; a second frame of the preview's own, asked for after it and
    // answered later (the host asks the page for it), tells when the first has been decided.
    await frameEval(
      app.session,
      () =>
        new Promise((loaded) => {
          const frame = document.createElement('iframe');
          frame.id = 'nested';
          frame.src = 'tolami://app/index.html';
          document.body.append(frame);
          const probe = document.createElement('iframe');
          probe.addEventListener('load', loaded, { once: true });
          probe.src = '/virtual-server/index.html?probe';
          document.body.append(probe);
        }),
    );
    // Whatever the nested frame shows, it is no app page: no bridge and no app document.
    const frame = await app.session.findElement('css selector', '#preview-frame');
    await app.session.switchToFrame(frame);
    try {
      const nested = await app.session.findElement('css selector', '#nested');
      await app.session.switchToFrame(nested);
      const seen = await app.session.executeScript(
        'return [typeof window.__TOLAMI_HOST__, Boolean(document.getElementById("workspace-view"))].join(" ")',
        [],
      );
      assert.equal(seen, 'undefined false');
    } finally {
      await app.session.switchToParentFrame();
      await app.session.switchToParentFrame();
    }
  });

  test('refused: a window of the app page opened from the preview with a click', async () => {
    const before = await app.session.getWindowHandles();
    const frame = await app.session.findElement('css selector', '#preview-frame');
    await app.session.switchToFrame(frame);
    try {
      const button = await app.session.findElement('css selector', '#pop');
      await app.session.elementClick(Object.values(button)[0]);
    } finally {
      await app.session.switchToParentFrame();
    }
    // window.open answers at once: null when no window opened.
    assert.equal(await waitForFrameSignal(app.session, () => window.opened), 'null');
    assert.deepEqual(await app.session.getWindowHandles(), before);
  });

  test('a preview window has no bridge and cannot become an app page', async () => {
    const { session } = app;
    const main = await session.getWindowHandle();
    const preview = await openPreviewWindowByClick(session);
    await session.switchToWindow(preview);
    try {
      await waitForPageSignal(session, () => document.getElementById('ready')?.textContent);
      assert.equal(
        await pageEval(session, () =>
          [typeof window.__TOLAMI_HOST__, typeof window.webkit?.messageHandlers?.tolamiBridge, String(window.opener)].join(' '),
        ),
        'undefined undefined null',
      );
      const shown = await pageEval(session, () => location.href);
      assert.match(shown, /^tolami:\/\/preview-[0-9a-f]{16}\/virtual-server\/index\.html$/);
      // The driver's navigation returns once the load is decided, refused or not.
      await session.navigateTo('tolami://app/index.html').catch(() => {});
      assert.equal(await pageEval(session, () => location.href), shown);
    } finally {
      await session.closeWindow();
      await session.switchToWindow(main);
    }
  });

  test('the listing shows neither link that leaves the folder', async () => {
    const files = await pageEval(app.session, () =>
      [...document.querySelectorAll('#file-list .file-item .file-name')].map((item) => item.textContent),
    );
    assert.deepEqual(files, ['index.html']);
  });

  test("a pupil's page keeps its own storage, in its own origin", async () => {
    assert.equal(
      await frameEval(app.session, () => {
        localStorage.setItem('score', '7');
        return localStorage.getItem('score');
      }),
      '7',
    );
    assert.equal(await pageEval(app.session, () => localStorage.getItem('score')), null);
  });

  test('going home ends the grant of the folder, and a preview window left open reads nothing more', async () => {
    const { session } = app;
    const main = await session.getWindowHandle();
    const preview = await openPreviewWindowByClick(session);
    const status = () => fetch('/virtual-server/index.html').then((response) => response.status);
    await session.switchToWindow(preview);
    await waitForPageSignal(session, () => document.getElementById('ready')?.textContent);
    assert.equal(await pageEval(session, status), 200, 'while its project is open');
    await session.switchToWindow(main);
    await pageEval(app.session, () => document.getElementById('btn-back-home').click());
    await waitForPageSignal(app.session, () => !document.getElementById('home-view').classList.contains('hidden'));
    // The page tells the host as it leaves; asked until the host has heard it.
    const answer = await waitForPageSignal(
      app.session,
      (folder) =>
        window.__TOLAMI_HOST__.invoke('list_project_files', { folderPath: folder }).then(
          () => false,
          (error) => String(error),
        ),
      { args: [project] },
    );
    assert.equal(answer, '프로젝트 폴더를 찾을 수 없습니다.');
    await session.switchToWindow(preview);
    try {
      assert.equal(await pageEval(session, status), 404, 'once its project is closed');
    } finally {
      await session.closeWindow();
      await session.switchToWindow(main);
    }
  });
});
