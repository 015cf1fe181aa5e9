// What the browser road gets in the engines without a folder chooser: Firefox (Debian's
// firefox-esr, headless, driven over WebDriver BiDi by puppeteer-core, which speaks to the
// browser itself: no geckodriver) and Safari's engine (WebKitGTK's MiniBrowser through
// WebKitWebDriver, tests/e2e/webkit-harness.js). For each: the storage probe
// (storage-probe.mjs) on 127.0.0.1, then the page build served as the tests serve it: start-up,
// the service worker, the folder chooser, the origin-private file system in the page's
// origin and after a new start of the browser, the home card's folder upload, an example
// edited and saved, the ZIP download and that ZIP opened back.
//   bench/page/engines-report.sh      (ENGINES=firefox or ENGINES=webkit for one)
// Prints one line per figure; asserts nothing.
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { pageDir, startPageServer } from '../../tests/e2e/browser-harness.js';
import { openWebKitPage } from '../../tests/e2e/webkit-harness.js';
import { clickElement, pageEval } from '../../tests/e2e/webdriver-session.js';
import { keys, typeKeys } from '../../tests/e2e/window-steps.js';
import { typeAtEnd } from '../../tests/e2e/webkit-steps.js';
import { readZip } from '../../tests/e2e/zip-reader.js';
import { printFindings, startProbeServer } from './storage-probe.mjs';

const e2eRequire = createRequire(new URL('../../tests/e2e/package.json', import.meta.url));
const puppeteer = e2eRequire('puppeteer-core');
const firefoxBinary = '/usr/bin/firefox-esr';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function until(check, timeout = 30000, what = check.toString().slice(0, 120)) {
  const end = Date.now() + timeout;
  for (;;) {
    let value;
    try {
      value = await check();
    } catch {
      value = undefined;
    }
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Firefox with a profile in `dataHome`, downloads saved into dataHome/downloads unasked.
async function openFirefox(dataHome, url) {
  const downloads = join(dataHome, 'downloads');
  mkdirSync(downloads, { recursive: true });
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxBinary,
    headless: true,
    userDataDir: join(dataHome, 'profile'),
    extraPrefsFirefox: {
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false,
    },
  });
  const page = (await browser.pages())[0] ?? (await browser.newPage());
  await page.setViewport({ width: 1400, height: 1000 });
  page.on('dialog', (dialog) => dialog.accept().catch(() => {}));
  const started = performance.now();
  await page.goto(url);
  return {
    started,
    from: 'the navigation',
    downloads,
    eval: (fn, ...args) => page.evaluate(fn, ...args),
    click: (selector) => page.click(selector),
    // A click at once after the editor is unlocked may leave the focus on the editor's frame
    // rather than its input (seen in Firefox): click again until the input has it.
    typeAtEnd: async (text) => {
      await until(async () => {
        await page.click('#monaco-editor-container .view-lines');
        return page.evaluate(() => document.activeElement?.closest('#monaco-editor-container') && document.activeElement.matches('textarea, .native-edit-context'));
      }, 10000, "the editor's input focused");
      await page.keyboard.down('Control');
      await page.keyboard.press('End');
      await page.keyboard.up('Control');
      await page.keyboard.type(text);
    },
    save: async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('s');
      await page.keyboard.up('Control');
    },
    uploadFolder: async (folder) => {
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), page.click('#btn-open-folder')]);
      await chooser.accept([folder]);
    },
    openZip: async (path) => (await page.$('#zip-file-input')).uploadFile(path),
    previewText: async () => {
      const frame = await (await page.$('#preview-frame')).contentFrame();
      return frame.evaluate(() => document.body?.textContent ?? '');
    },
    windowCount: async () => (await browser.pages()).length,
    close: () => browser.close(),
  };
}

async function openMiniBrowser(dataHome, url, server) {
  const started = performance.now();
  const webkit = await openWebKitPage({ dataHome, server, waitReady: false, path: url.slice(server.url.length) });
  const { session } = webkit;
  return {
    started,
    from: "the browser's start (the session's navigation included)",
    downloads: webkit.downloads,
    eval: (fn, ...args) => pageEval(session, fn, ...args),
    click: (selector) => clickElement(session, selector),
    typeAtEnd: (text) => typeAtEnd(session, text),
    save: () => typeKeys(session, [[keys.control, 's']]),
    uploadFolder: null,
    openZip: async (path) => {
      const input = await session.findElement('css selector', '#zip-file-input');
      await session.elementSendKeys(Object.values(input)[0], path);
    },
    previewText: async () => {
      const frame = await session.findElement('css selector', '#preview-frame');
      await session.switchToFrame(frame);
      try {
        return await session.executeScript('return document.body ? document.body.textContent : ""', []);
      } finally {
        await session.switchToParentFrame();
      }
    },
    windowCount: async () => (await session.getWindowHandles()).length,
    close: () => webkit.close(),
  };
}

const row = (name, value) => console.log(`   ${name}: ${value}`);

async function figure(name, measure) {
  try {
    row(name, await measure());
  } catch (error) {
    row(name, `FAILED (${String(error?.message ?? error).split('\n')[0]})`);
  }
}

const pageReady = () => document.documentElement.dataset.pageReady === 'true';
const workspaceShown = () => !document.getElementById('workspace-view').classList.contains('hidden');
const homeShown = () => !document.getElementById('home-view').classList.contains('hidden');

async function roadFigures(engine, open, scratch) {
  const server = await startPageServer(pageDir, { previewOrigin: true });
  const dataHome = join(scratch, `${engine}-road`);
  try {
    let browser = await open(dataHome, `${server.url}/index.html`, server);
    try {
      await figure('page ready after', async () => {
        await until(() => browser.eval(pageReady), 60000);
        return `${Math.round(performance.now() - browser.started)} ms from ${browser.from}`;
      });
      await figure('service worker controls the page', () => browser.eval(() => Boolean(navigator.serviceWorker.controller)));
      await figure('folder chooser (showDirectoryPicker)', () => browser.eval(() => typeof window.showDirectoryPicker === 'function'));
      await figure('origin-private file system in the page origin: file written and read', () =>
        browser.eval(async () => {
          const root = await navigator.storage.getDirectory();
          const handle = await root.getFileHandle('engines-report.txt', { create: true });
          const writable = await handle.createWritable();
          await writable.write('남아 있어요');
          await writable.close();
          return (await handle.getFile()).text();
        }),
      );
      let zipPath;
      await figure('an example (퀴즈) opened, edited, saved with Ctrl+S', async () => {
        await browser.click('#btn-start-example');
        await browser.click('.example-card[data-example="quiz"]');
        await until(() => browser.eval(workspaceShown));
        await until(() => browser.eval(() => window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path === '/index.html'));
        const where = await browser.eval(() =>
          document.getElementById('uploaded-folder-notice').classList.contains('hidden') ? "kept in the app's storage" : 'in memory (the upload road)',
        );
        await browser.click('#btn-toggle-edit');
        await until(() => browser.eval(() => !document.getElementById('btn-save-file').classList.contains('hidden')), 30000, 'the editor unlocked');
        await browser.typeAtEnd('\n<p>엔진 보고서</p>');
        await browser.save();
        await until(async () => (await browser.previewText()).includes('엔진 보고서'), 30000, 'the preview showing the edit').catch(async (error) => {
          const seen = await browser.eval(() => [window.monaco.editor.getEditors()[0].getValue().slice(-30), document.getElementById('sync-status').textContent]);
          throw new Error(`${error.message}; editor ends ${JSON.stringify(seen)}`);
        });
        const badge = await browser.eval(() => document.getElementById('sync-status').textContent.trim());
        return `${where}; the preview shows the edit; badge "${badge}"`;
      });
      await figure('the ZIP download', async () => {
        const before = new Set(readdirSync(browser.downloads));
        await browser.click('#btn-download-zip');
        const name = await until(() => readdirSync(browser.downloads).find((file) => !before.has(file) && file.endsWith('.zip')));
        zipPath = join(browser.downloads, name);
        await until(async () => {
          const size = statSync(zipPath).size;
          await sleep(200);
          return size > 0 && size === statSync(zipPath).size;
        });
        const entries = (await readZip(readFileSync(zipPath))).filter((entry) => !entry.directory);
        return `${name}, ${statSync(zipPath).size} bytes, ${entries.length} files`;
      });
      await figure('that ZIP opened back as a new project', async () => {
        if (!zipPath) throw new Error('no ZIP');
        // Handed in under its own name, which names the project it opens as.
        mkdirSync(join(scratch, `${engine}-handed-in`), { recursive: true });
        const handedIn = join(scratch, `${engine}-handed-in`, basename(zipPath));
        writeFileSync(handedIn, readFileSync(zipPath));
        rmSync(zipPath);
        await browser.eval(() => {
          window.confirm = () => true;
        });
        await browser.click('#btn-back-home');
        await until(() => browser.eval(homeShown));
        await browser.openZip(handedIn);
        await until(() => browser.eval(workspaceShown));
        const title = await until(() => browser.eval(() => document.getElementById('project-title').textContent.startsWith('퀴즈') && document.getElementById('project-title').textContent));
        await until(async () => (await browser.previewText()).includes('엔진 보고서'));
        await browser.click('#btn-back-home');
        await until(() => browser.eval(homeShown));
        return `opens as "${title}", the edit in its preview`;
      });
      await figure("a kept project's card: 미리보기 새 창 (the page opens the window once it has read the project)", async () => {
        const before = await browser.windowCount();
        await browser.click('#kept-project-list .kept-project-card .btn-run');
        try {
          await until(async () => (await browser.windowCount()) > before, 10000);
          return 'a window opens';
        } catch {
          return 'no window within 10 s (the window was blocked)';
        }
      });
      // Last: a chooser that could not be answered leaves the page waiting for it.
      await figure("the home card's folder upload (a folder of 3 files)", async () => {
        if (!browser.uploadFolder) return 'not drivable here (WebDriver hands a folder over as one empty file)';
        const folder = join(scratch, 'upload', 'cookie');
        mkdirSync(join(folder, 'img'), { recursive: true });
        writeFileSync(join(folder, 'index.html'), '<h1>쿠키</h1>');
        writeFileSync(join(folder, 'style.css'), 'h1 { color: tomato; }');
        writeFileSync(join(folder, 'img', 'a.txt'), '그림 대신');
        await browser.uploadFolder(folder);
        await until(() => browser.eval(workspaceShown));
        const opened = await until(() =>
          browser.eval(() => {
            const names = [...document.querySelectorAll('#file-list .file-item:not(.folder-item)')].map((item) => item.textContent);
            return names.length >= 3 && { title: document.getElementById('project-title').textContent, files: names.length };
          }),
        );
        return `opened "${opened.title}" with ${opened.files} files`;
      });
    } finally {
      await browser.close();
    }
    browser = await open(dataHome, `${server.url}/index.html`, server);
    try {
      await figure("kept projects' cards after a new start of the browser", async () => {
        await until(() => browser.eval(pageReady), 60000);
        return browser.eval(() =>
          JSON.stringify([...document.querySelectorAll('#kept-project-list .kept-project-card .project-card-title')].map((title) => title.textContent)),
        );
      });
      await figure('origin-private file system after a new start of the browser', async () => {
        await until(() => browser.eval(pageReady), 60000);
        return browser.eval(async () => {
          const root = await navigator.storage.getDirectory();
          const text = await (await (await root.getFileHandle('engines-report.txt')).getFile()).text();
          return text === '남아 있어요' ? 'the file written before is there' : `the file holds "${text}"`;
        });
      });
      // Last: Firefox asks the user before it answers persist(), and its prompt then takes the keys.
      await figure('storage.persist() / estimate quota', () =>
        browser.eval(async () => {
          const persisted = await Promise.race([
            navigator.storage.persist(),
            new Promise((resolve) => setTimeout(() => resolve('no answer within 5 s (a prompt waits)'), 5000)),
          ]);
          return `${persisted} / ${Math.round((await navigator.storage.estimate()).quota / 1048576)} MB`;
        }),
      );
    } finally {
      await browser.close();
    }
  } finally {
    await server.close();
  }
}

async function probeFigures(engine, open, scratch) {
  const probe = await startProbeServer();
  try {
    for (const visit of ['first visit', 'after a new start of the browser']) {
      const report = probe.report();
      const browser = await open(join(scratch, `${engine}-probe`), probe.url, probe);
      try {
        printFindings(`${engine}: storage probe, ${visit}`, await report);
      } finally {
        await browser.close();
      }
    }
  } finally {
    await probe.close();
  }
}

const engines = {
  firefox: openFirefox,
  webkit: (dataHome, url, server) => openMiniBrowser(dataHome, url, server),
};

const chosen = (process.env.ENGINES || 'firefox,webkit').split(',');
const scratch = mkdtempSync(join(tmpdir(), 'tolami-engines-'));
try {
  for (const engine of chosen) {
    await probeFigures(engine, engines[engine], scratch);
    console.log(`\n== ${engine}: the browser road (the page build on 127.0.0.1)`);
    await roadFigures(engine, engines[engine], scratch);
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
