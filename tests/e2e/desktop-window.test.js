// The application window: identity, size, the embedded page files, single instance, stored
// website data, and what the page may do inside the window.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { poll } from './wait.js';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, relative } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  appBinary,
  appTitle,
  clickElement,
  downloadFromPage,
  findWindows,
  launchApp,
  pageDir,
  pageEval,
  pressKeyOnWindow,
  removeTree,
  requestWindowClose,
  runSecondInstance,
  screenshot,
  waitForPageReady,
  waitForPageSignal,
  webProcessOf,
} from './desktop-harness.js';

function pageFiles(dir = pageDir) {
  return readdirSync(dir, { recursive: true })
    .map((name) => join(dir, name))
    .filter((file) => statSync(file).isFile())
    .map((file) => '/' + relative(dir, file).split('\\').join('/'));
}

const expectedTypes = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.ttf': 'font/ttf',
  '.svg': 'image/svg+xml',
  '.map': 'application/json',
  '.txt': 'text/plain',
  '.md': 'text/markdown',
};

const waitUntil = (check, what) => poll(check, what);

describe('the application window', () => {
  let app;
  let saveFolder;

  before(async () => {
    saveFolder = mkdtempSync(join(tmpdir(), 'tolami-downloads-'));
    app = await launchApp({ saveFolder });
  });

  after(async () => {
    await app?.quit();
    rmSync(saveFolder, { recursive: true, force: true });
  });

  test('opens one window with the product name as its title, at 980 × 760', async () => {
    assert.equal(findWindows(appTitle).length, 1, 'one window titled with the product name');
    const rect = await app.session.getWindowRect();
    assert.deepEqual([rect.width, rect.height], [980, 760]);
    const inner = await pageEval(app.session, () => [window.innerWidth, window.innerHeight]);
    assert.deepEqual(inner, [980, 760]);
    await screenshot(app.session, 'desktop-window-start');
  });

  test('cannot be made smaller than 860 × 640, but can grow', async () => {
    await app.session.setWindowRect(null, null, 500, 400);
    let inner = await pageEval(app.session, () => [window.innerWidth, window.innerHeight]);
    assert.ok(inner[0] >= 860 && inner[1] >= 640, `page area ${inner} is below 860 × 640`);
    await app.session.setWindowRect(null, null, 1200, 900);
    inner = await waitForPageSignal(app.session, () => window.innerWidth === 1200 && [window.innerWidth, window.innerHeight]);
    assert.deepEqual(inner, [1200, 900]);
    await app.session.setWindowRect(null, null, 980, 760);
  });

  test('serves every file of the page build with its bytes and the content type of its extension', async () => {
    const files = pageFiles();
    assert.ok(files.includes('/index.html') && files.includes('/sw.js'), 'the page build has index.html and sw.js');
    const served = await pageEval(
      app.session,
      async (paths) => {
        const answers = [];
        for (const path of paths) {
          const response = await fetch(path);
          const digest = await crypto.subtle.digest('SHA-256', await response.arrayBuffer());
          const hex = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
          answers.push({ path, status: response.status, type: response.headers.get('content-type'), sha256: hex });
        }
        return answers;
      },
      files,
    );
    for (const answer of served) {
      const sha256 = createHash('sha256').update(readFileSync(join(pageDir, answer.path))).digest('hex');
      const type = expectedTypes[extname(answer.path)] ?? answer.type;
      assert.deepEqual(answer, { path: answer.path, status: 200, type, sha256 }, answer.path);
    }
  });

  test('runs the page script as a module from the embedded files', async () => {
    const modules = await pageEval(app.session, () =>
      [...document.querySelectorAll('script[type="module"][src]')].map((script) => script.src),
    );
    assert.ok(modules.length > 0, 'the page loads a module script');
    for (const src of modules) assert.match(src, /^tolami:\/\/app\//);
  });

  const unknownPaths = ['/missing.html', '/assets/', '/index.html/more', '/INDEX.HTML'];
  for (const path of unknownPaths) {
    test(`answers 404 for ${path}`, async () => {
      const status = await pageEval(app.session, async (p) => (await fetch(p)).status, path);
      assert.equal(status, 404);
    });
  }

  test('alert, confirm and prompt reach the pupil', async () => {
    await pageEval(app.session, () => {
      setTimeout(() => (window.__answer = confirm('저장할까요?')), 0);
    });
    await waitUntil(async () => (await app.session.getAlertText().catch(() => null)) === '저장할까요?', 'the confirm box');
    await app.session.acceptAlert();
    assert.equal(await waitForPageSignal(app.session, () => window.__answer === true), true);

    await pageEval(app.session, () => {
      setTimeout(() => (window.__answer = prompt('새 파일 이름', 'a.html')), 0);
    });
    await waitUntil(async () => (await app.session.getAlertText().catch(() => null)) === '새 파일 이름', 'the prompt box');
    await app.session.sendAlertText('b.html');
    await app.session.acceptAlert();
    assert.equal(await waitForPageSignal(app.session, () => window.__answer === 'b.html' && window.__answer), 'b.html');
  });

  test('clipboard writes are allowed', async () => {
    const outcome = await pageEval(app.session, () =>
      navigator.clipboard.writeText('console.log(1)').then(
        () => 'written',
        (error) => `refused: ${error}`,
      ),
    );
    assert.equal(outcome, 'written');
  });

  test('a download is saved under its suggested name', async () => {
    await downloadFromPage(app.session, '내 프로젝트.zip', 'PK zip bytes');
    const file = join(saveFolder, '내 프로젝트.zip');
    await waitUntil(() => existsSync(file) && readFileSync(file, 'utf8') === 'PK zip bytes', 'the download');
  });

  test('window.open of an app page opens no second app window: the app page lives in the main window only', async () => {
    const handlesBefore = await app.session.getWindowHandles();
    // Like the page's own buttons, the window opens from a click.
    await pageEval(app.session, () => {
      const button = document.createElement('button');
      button.id = 'e2e-open-window';
      button.textContent = 'open';
      button.style.cssText = 'position:fixed;left:0;top:0;z-index:99999';
      button.onclick = () => (window.__opened = String(window.open('tolami://app/index.html', '_blank')));
      document.body.append(button);
    });
    await clickElement(app.session, '#e2e-open-window');
    // window.open answers at once: null when the host made no window.
    assert.equal(await waitForPageSignal(app.session, () => window.__opened), 'null');
    assert.deepEqual(await app.session.getWindowHandles(), handlesBefore);
    assert.equal(findWindows(appTitle).length, 1);
    await pageEval(app.session, () => document.getElementById('e2e-open-window').remove());
  });

  test('a second launch brings the window forward instead of opening another', async () => {
    const status = await runSecondInstance(app);
    assert.equal(status, 0);
    assert.equal(findWindows(appTitle).length, 1);
    assert.equal((await app.session.getWindowHandles()).length, 1);
    assert.equal(app.isRunning(), true);
  });
});

describe('website data', () => {
  let dataHome;
  before(() => {
    dataHome = mkdtempSync(join(tmpdir(), 'tolami-data-'));
  });
  after(() => removeTree(dataHome));

  const openDatabase = () =>
    new Promise((done, fail) => {
      const request = indexedDB.open('tolami-e2e-restart', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('notes');
      request.onsuccess = () => done(request.result);
      request.onerror = () => fail(String(request.error));
    });

  test('IndexedDB survives a restart of the application', async () => {
    let app = await launchApp({ dataHome });
    try {
      await pageEval(
        app.session,
        async (openSource) => {
          const db = await new Function(`return (${openSource})`)()();
          await new Promise((done, fail) => {
            const tx = db.transaction('notes', 'readwrite');
            tx.objectStore('notes').put('백업 1', 'slot');
            tx.oncomplete = done;
            tx.onerror = () => fail(String(tx.error));
          });
          db.close();
        },
        openDatabase.toString(),
      );
    } finally {
      await app.quit();
    }
    assert.ok(existsSync(join(dataHome, 'kr.tolami.school.launcher')), 'website data is kept under the data folder');

    app = await launchApp({ dataHome });
    try {
      const stored = await pageEval(
        app.session,
        async (openSource) => {
          const db = await new Function(`return (${openSource})`)()();
          return new Promise((done, fail) => {
            const request = db.transaction('notes').objectStore('notes').get('slot');
            request.onsuccess = () => done(request.result ?? null);
            request.onerror = () => fail(String(request.error));
          });
        },
        openDatabase.toString(),
      );
      assert.equal(stored, '백업 1');
    } finally {
      await app.quit();
    }
  });
});

describe('downloads without a test folder', () => {
  test('the save dialog starts in the Downloads folder with the suggested name', async () => {
    const home = mkdtempSync(join(tmpdir(), 'tolami-home-'));
    const downloads = join(home, '다운로드');
    mkdirSync(downloads);
    mkdirSync(join(home, '.config'));
    writeFileSync(join(home, '.config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    const app = await launchApp({ dataHome: home, env: { HOME: home } });
    try {
      await pageEval(app.session, () => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob(['zip'], { type: 'application/zip' }));
        link.download = 'project.zip';
        document.body.append(link);
        link.click();
        link.remove();
      });
      // Enter accepts what the dialog proposes: the suggested name in the Downloads folder.
      await pressKeyOnWindow('저장할 위치 선택', 'Return');
      await waitUntil(() => existsSync(join(downloads, 'project.zip')), 'the download in the Downloads folder');
      assert.equal(readFileSync(join(downloads, 'project.zip'), 'utf8'), 'zip');
    } finally {
      await app.quit();
      removeTree(home);
    }
  });
});

describe('closing the window', () => {
  // The close request goes through the page (webkit_web_view_try_close) so that its leave
  // warning can keep unsaved edits. WebDriver accepts leave warnings by itself, so here
  // only the road is checked: the request reaches the page and the application ends.
  test('a close request from the window manager ends the application', async () => {
    const app = await launchApp();
    try {
      await pageEval(app.session, () => {
        window.addEventListener('beforeunload', () => {
          document.title = 'asked';
        });
      });
      await clickElement(app.session, 'body');
      const [windowId] = findWindows(appTitle);
      requestWindowClose(windowId);
      await waitUntil(() => !app.isRunning(), 'the application ending');
    } finally {
      await app.quit();
    }
  });
});

describe('start-up failure', () => {
  test('a context that cannot be built ends the process with status 101 and one line', () => {
    const home = mkdtempSync(join(tmpdir(), 'tolami-broken-'));
    try {
      const run = spawnSync(appBinary, [], {
        env: { ...process.env, XDG_DATA_HOME: home, TOLAMI_TEST_BREAK_CONTEXT: '1' },
        encoding: 'utf8',
      });
      assert.equal(run.status, 101);
      const lines = run.stderr.trim().split('\n');
      assert.equal(lines.length, 1, `one line on stderr, got: ${run.stderr}`);
      assert.match(lines[0], /application context/);
      assert.equal(findWindows(appTitle).length, 0, 'no window was opened');
    } finally {
      removeTree(home);
    }
  });
});

describe('how the page is painted', () => {
  // WebKit reads its painting switch from the environment its web process starts with.
  function webProcessSwitch(app) {
    const variables = readFileSync(`/proc/${webProcessOf(app)}/environ`, 'utf8').split('\0');
    const found = variables.find((variable) => variable.startsWith('WEBKIT_SKIA_ENABLE_CPU_RENDERING='));
    return found ? found.slice(found.indexOf('=') + 1) : null;
  }

  async function launchAndReadPainting(env = {}) {
    const app = await launchApp({ env: { G_MESSAGES_DEBUG: 'tolami', ...env } });
    try {
      await waitForPageReady(app.session);
      const line = app.output().split('\n').find((text) => text.includes('painting ')) ?? '';
      return { line, value: webProcessSwitch(app) };
    } finally {
      await app.quit();
    }
  }

  test('with a software rasterizer as the only GL the page paints with the CPU, else as WebKit chooses', async () => {
    const { line, value } = await launchAndReadPainting();
    assert.match(line, /painting (with the CPU|as WebKit chooses)/);
    assert.equal(value, line.includes('with the CPU') ? '1' : null, line);
    // Without /dev/dri no graphics device can serve GL: Mesa's software rasterizer is all there is.
    if (!existsSync('/dev/dri')) assert.match(line, /painting with the CPU/);
  });

  test('a painting switch already in the environment stays as it is', async () => {
    const { line, value } = await launchAndReadPainting({ WEBKIT_SKIA_ENABLE_CPU_RENDERING: '0' });
    assert.equal(value, '0');
    assert.match(line, /as the environment's WEBKIT_SKIA_ENABLE_CPU_RENDERING says/);
  });
});
