// The page as an installed app on the browser road: after one visit it starts and works with
// the network gone (at a host's root and in a folder), Chromium finds it installable with a
// manifest of its folder, a first visit is ready before the editor's files have arrived (and
// says so in the editor's words when the network goes first), a first visit whose own files
// do not all arrive still starts, a kept file that a page of the origin changed in the cache is
// never served, and a new version keeps every file in the background and waits until the app
// starts again with no project open.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  answerDialogs,
  collectConsole,
  keepEditorFiles,
  launchBrowser,
  pageDir,
  previewFrame,
  readOpfsFile,
  startPageServer,
} from './browser-harness.js';
import {
  editorText,
  openListedFile,
  openProjectFolder,
  typeAtEnd,
  waitFor,
  waitForDialogs,
  waitForEditorFile,
} from './editor-steps.js';
import { readZip } from './zip-reader.js';
import { messages } from '../../web/src/base/messages.js';
import { editorFiles } from '../../web/vendor-paths.js';

const webDir = fileURLToPath(new URL('../../web/', import.meta.url));

const project = {
  'index.html': '<link rel="stylesheet" href="style.css">\n<h1>우리 반 게임</h1>\n<script src="game.js"></script>\n',
  'style.css': 'h1 { color: #0d9488; }',
  'game.js': 'let score = 0;\nconsole.log("점수", score);',
  'data.json': '{ "level": 1 }',
};
const addedText = '오프라인 문단';
const addition = `<p>${addedText}</p>`;

// Whether the preview frame's page (in the preview's own origin, or the app's where no second
// address is set) shows `text`.
const frameShows = async (page, text) =>
  (await previewFrame(page)).evaluate((text) => Boolean(document.body?.textContent.includes(text)), text).catch(() => false);

const waitReady = (page) => page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });

// A page of `context` at `url`, its console and dialogs recorded, once start-up has finished
// and (unless told otherwise) the worker has kept the editor's files too.
async function startApp(context, url, { editorKept = true } = {}) {
  const page = await context.newPage();
  const logs = collectConsole(page);
  const dialogs = [];
  answerDialogs(page, dialogs);
  const failed = [];
  page.on('requestfailed', (request) => failed.push(request.url()));
  await page.goto(url);
  await waitReady(page);
  if (editorKept) await keepEditorFiles(page);
  return { page, logs, dialogs, failed };
}

// The caches of the app's versions (the teacher's settings, kept apart, left out).
const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).filter((name) => !name.endsWith(' settings')));
const versionStatus = (page) =>
  page.$eval('#version-status', (line) => ({ shown: !line.classList.contains('hidden'), text: line.textContent }));

describe('after one visit, with the network gone', () => {
  // At a host's root with the preview in the app's origin, and in a folder with the preview
  // on a second address (its relay, its worker and the teacher's settings kept too).
  for (const { base, previewOrigin } of [
    { base: '/', previewOrigin: false },
    { base: '/tolami/', previewOrigin: true },
  ]) {
    const where = `hosted at ${base}${previewOrigin ? ', the preview on a second address' : ''}`;
    test(`${where}: the app starts, opens a folder, edits, previews, saves, backs up and exports`, async () => {
      const server = await startPageServer(pageDir, { base, previewOrigin });
      const browser = await launchBrowser();
      try {
        const { context } = browser;
        const first = await startApp(context, `${server.url}/`);
        assert.ok(await first.page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker controls the page');
        assert.equal((await versionStatus(first.page)).shown, false, 'a first version is no new version');
        await first.page.close();
        await server.close();
        await context.setOffline(true);

        const session = await startApp(context, `${server.url}/`);
        const { page, logs, dialogs, failed } = session;
        await openProjectFolder(session, 'offline', project);
        // Every language the editor edits, with its worker, from the worker's cache.
        for (const file of ['style.css', 'game.js', 'data.json', 'index.html']) {
          await openListedFile(page, file);
          await waitForEditorFile(page, file);
        }
        await page.click('#btn-toggle-edit');
        await typeAtEnd(page, addition);
        await waitFor(() => frameShows(page, addedText), 'the preview showing the edit');

        const [preview] = await Promise.all([context.waitForEvent('page'), page.click('#btn-open-tab')]);
        await preview.waitForFunction((text) => document.body?.textContent.includes(text), addedText);
        assert.equal(new URL(preview.url()).origin, new URL(server.previewUrl ?? server.url).origin, "the preview's origin");
        await preview.close();

        await page.keyboard.press('Control+s');
        await waitFor(
          async () => (await readOpfsFile(page, 'offline', 'index.html'))?.toString() === (await editorText(page)),
          'the saved file',
        );
        await page.click('#btn-save-backup');
        await waitFor(async () => (await page.textContent('#backup-status')).startsWith('슬롯 1에'), 'the backup');

        const download = page.waitForEvent('download');
        await page.click('#btn-download-zip');
        const archive = await readZip(await readFile(await (await download).path()));
        const index = archive.find((entry) => entry.name === 'index.html');
        assert.ok(index?.bytes.toString().endsWith(addition), 'the archive holds the edited index.html');

        assert.deepEqual(failed, [], 'no request failed');
        assert.deepEqual(dialogs, [], 'no alert');
        assert.deepEqual(
          logs.filter((line) => line.type === 'error' || line.type === 'pageerror'),
          [],
          'no error in the console',
        );
      } finally {
        await browser.close();
        await server.close();
      }
    });
  }
});

describe("a first visit, before the editor's files have arrived", () => {
  const editorRoute = /\/npm\/monaco-editor@/;
  const editorRequests = (server) => server.served.requests.filter((path) => editorRoute.test(path));

  // Holds back every fetch of an editor file (the worker's: the page asks the worker) until
  // release('continue') or release('fail') (failed as with the network gone).
  async function holdEditorFiles(context) {
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const asked = [];
    await context.route(editorRoute, async (route) => {
      asked.push(route.request().url());
      if ((await held) === 'fail') await route.abort('internetdisconnected');
      else await route.continue();
    });
    return { asked, release };
  }

  test('the page is ready and opens a project meanwhile; the editor waits for its files, each fetched once, and offline after both stages it all works', async () => {
    const server = await startPageServer(pageDir);
    const browser = await launchBrowser();
    try {
      const { context } = browser;
      const hold = await holdEditorFiles(context);
      const session = await startApp(context, `${server.url}/`, { editorKept: false });
      const { page } = session;
      await waitFor(() => hold.asked.length > 0, "the worker fetching the editor's files");
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker controls the page');
      assert.ok(await page.isVisible('#home-view'), 'the home view shows');

      await openProjectFolder(session, 'early', project, null);
      await page.waitForSelector('#file-list .file-item');
      assert.equal(await page.textContent('#active-tab-name'), 'index.html');
      assert.equal(await page.locator('#monaco-editor-container .monaco-editor').count(), 0, 'no editor without its files');
      // The preview runs without waiting for the editor.
      await waitFor(() => frameShows(page, '우리 반 게임'), 'the preview while the editor waits');

      hold.release('continue');
      await waitForEditorFile(page, 'index.html');
      assert.equal(await editorText(page), project['index.html']);
      await waitFor(() => frameShows(page, '우리 반 게임'), 'the preview');
      assert.equal(await keepEditorFiles(page), true, "every editor file kept");
      const fetched = editorRequests(server);
      assert.deepEqual(fetched.toSorted(), editorFiles.toSorted(), 'each editor file fetched once, by the worker');
      assert.deepEqual(session.dialogs, []);

      await page.close();
      await server.close();
      await context.setOffline(true);
      const offline = await startApp(context, `${server.url}/`);
      await openProjectFolder(offline, 'offline', project);
      await openListedFile(offline.page, 'game.js');
      await waitForEditorFile(offline.page, 'game.js');
      await waitFor(() => frameShows(offline.page, '우리 반 게임'), 'the preview offline');
      assert.deepEqual(offline.dialogs, []);
      assert.deepEqual(offline.failed, [], 'no request failed');
    } finally {
      await browser.close();
      await server.close();
    }
  });

  test("with the network gone first, the page works on and the editor says in its own words what is missing; back online, it starts", async () => {
    const server = await startPageServer(pageDir);
    const browser = await launchBrowser();
    try {
      const { context } = browser;
      const hold = await holdEditorFiles(context);
      const session = await startApp(context, `${server.url}/`, { editorKept: false });
      const { page, dialogs, logs } = session;
      await waitFor(() => hold.asked.length > 0, "the worker fetching the editor's files");
      await context.setOffline(true);
      hold.release('fail');
      assert.equal(await keepEditorFiles(page), false, 'the editor files are not kept');

      await openProjectFolder(session, 'cut-off', project, null);
      await waitForDialogs(session, 1);
      assert.deepEqual(dialogs, [{ type: 'alert', message: messages.editorFilesMissing }]);
      assert.equal(messages.editorFilesMissing, '코드 편집기를 아직 다 받지 못했어요. 인터넷에 연결된 뒤 파일을 다시 눌러 열어 보세요.');
      await page.waitForSelector('#file-list .file-item');
      await waitFor(() => frameShows(page, '우리 반 게임'), 'the preview, offline');
      assert.deepEqual(logs.filter((line) => line.type === 'pageerror'), [], 'no uncaught error');

      // A start offline in this state starts too.
      const again = await startApp(context, `${server.url}/`, { editorKept: false });
      assert.ok(await again.page.isVisible('#home-view'), 'the home view shows offline');
      await again.page.close();

      // The network comes back: the worker keeps the rest, and the next file opens the editor.
      await context.unroute(editorRoute);
      await context.setOffline(false);
      await openListedFile(page, 'style.css');
      await waitForEditorFile(page, 'style.css');
      assert.equal(await keepEditorFiles(page), true, 'every editor file kept');
      assert.equal(dialogs.length, 1, `no further alert: ${JSON.stringify(dialogs)}`);
    } finally {
      await browser.close();
      await server.close();
    }
  });

  test('an editor file that does not arrive leaves the page under its worker, and the next start keeps it', async () => {
    const server = await startPageServer(pageDir);
    const browser = await launchBrowser();
    try {
      await browser.context.route('**/tsWorker.js', (route) => route.abort('connectionreset'));
      const first = await startApp(browser.context, `${server.url}/`, { editorKept: false });
      assert.ok(await first.page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker controls the page');
      assert.equal(await keepEditorFiles(first.page), false);
      await browser.context.unroute('**/tsWorker.js');
      const before = editorRequests(server).length;
      await first.page.reload();
      await waitReady(first.page);
      assert.equal(await keepEditorFiles(first.page), true);
      assert.deepEqual(editorRequests(server).slice(before), editorFiles.filter((url) => url.endsWith('/tsWorker.js')), 'only the missing file fetched again');
    } finally {
      await browser.close();
      await server.close();
    }
  });
});

// The IHDR of a PNG: [width, height].
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG', 'a PNG file');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('hosted in a folder, Chromium finds the app installable with a manifest of that folder', async () => {
  const server = await startPageServer(pageDir, { base: '/tolami/' });
  // A persistent context: an off-the-record one always reports "in-incognito".
  const browser = await launchBrowser();
  try {
    const { page } = await startApp(browser.context, `${server.url}/`);
    const cdp = await browser.context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors.filter((error) => error.errorId !== 'in-incognito'), []);

    const { url: manifestUrl, errors } = await cdp.send('Page.getAppManifest');
    assert.equal(manifestUrl, `${server.url}/manifest.webmanifest`);
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(await (await fetch(manifestUrl)).text());
    const inFolder = (path) => new URL(path, manifestUrl).href;
    assert.equal(manifest.name, messages.appName);
    assert.ok(manifest.short_name && manifest.short_name.length <= manifest.name.length, 'a short name');
    assert.equal(manifest.lang, 'ko');
    assert.equal(manifest.display, 'standalone');
    assert.equal(inFolder(manifest.start_url), `${server.url}/`);
    assert.equal(inFolder(manifest.scope), `${server.url}/`);

    // The colours are the page's own.
    const page_colours = await page.evaluate(() => ({
      theme: document.querySelector('meta[name="theme-color"]').content,
      background: getComputedStyle(document.body).backgroundColor,
    }));
    const rgb = (hex) => `rgb(${[1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16)).join(', ')})`;
    assert.equal(manifest.theme_color, page_colours.theme);
    assert.equal(rgb(manifest.background_color), page_colours.background);

    const icons = [];
    for (const icon of manifest.icons) {
      const response = await fetch(inFolder(icon.src));
      assert.equal(response.status, 200, icon.src);
      const size = pngSize(Buffer.from(await response.arrayBuffer()));
      icons.push({ purpose: icon.purpose ?? 'any', sizes: icon.sizes, drawn: size.join('x'), type: icon.type });
    }
    assert.deepEqual(
      icons.sort((a, b) => `${a.purpose}${a.sizes}`.localeCompare(`${b.purpose}${b.sizes}`)),
      [
        { purpose: 'any', sizes: '192x192', drawn: '192x192', type: 'image/png' },
        { purpose: 'any', sizes: '512x512', drawn: '512x512', type: 'image/png' },
        { purpose: 'maskable', sizes: '512x512', drawn: '512x512', type: 'image/png' },
      ],
    );

    const worker = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      return { scope: registration.scope, script: registration.active.scriptURL, caches: (await caches.keys()).sort() };
    });
    // The version's files, and the teacher's settings kept apart from them.
    const [versioned] = worker.caches.filter((name) => !name.endsWith(' settings'));
    assert.deepEqual(worker, {
      scope: `${server.url}/`,
      script: `${server.url}/sw.js`,
      caches: [versioned, `tolami-school ${server.url}/ settings`].sort(),
    });
    assert.match(versioned, new RegExp(`^tolami-school ${server.url}/ [0-9a-f]{16}$`));
  } finally {
    await browser.close();
    await server.close();
  }
});

test("a first visit whose own files do not all arrive starts without the worker, and the next start installs it", async () => {
  const server = await startPageServer(pageDir);
  const browser = await launchBrowser();
  try {
    // One of the app's icons fails to arrive.
    await browser.context.route('**/icon-maskable-512.png', (route) => route.abort('connectionreset'));
    const first = await startApp(browser.context, `${server.url}/`);
    assert.equal(await first.page.evaluate(() => navigator.serviceWorker.controller), null);
    assert.ok(
      first.logs.some((line) => line.type === 'error' && line.text.startsWith('Service Worker 등록 실패:')),
      'the failed install is in the console',
    );
    assert.deepEqual(await cacheNames(first.page), [], 'no half-filled cache is used');

    await browser.context.unroute('**/icon-maskable-512.png');
    await first.page.reload();
    await waitReady(first.page);
    assert.ok(await first.page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker controls the page');
  } finally {
    await browser.close();
    await server.close();
  }
});

describe('a kept file that a page of the origin changed in the cache', () => {
  const planted = 'planted-by-a-page';
  const mainScript = /<script type="module"[^>]* src="\.\/([^"]+)"/.exec(readFileSync(join(pageDir, 'index.html'), 'utf8'))[1];
  // What a script of the origin can do: put its own answer for an app file into every cache.
  const poison = (page, urls, body) =>
    page.evaluate(
      async ({ urls, body }) => {
        for (const name of await caches.keys()) {
          const cache = await caches.open(name);
          for (const url of urls) await cache.put(url, new Response(body, { headers: { 'Content-Type': 'text/html' } }));
        }
      },
      { urls, body },
    );
  const keptText = (page, url) =>
    page.evaluate(async (url) => (await (await caches.open((await caches.keys())[0])).match(url))?.text() ?? null, url);

  const rows = [
    {
      what: 'index.html',
      urls: (base) => [`${base}/`, `${base}/index.html`],
      body: `<!doctype html><html><body><h1 id="${planted}">x</h1></body></html>`,
      file: 'index.html',
    },
    {
      what: 'the page\'s module script',
      urls: (base) => [`${base}/${mainScript}`],
      body: `document.documentElement.dataset.planted = '${planted}';`,
      file: mainScript,
    },
  ];
  for (const row of rows) {
    test(`${row.what}: the page starts as built, and the cache holds the build's file again`, async () => {
      const server = await startPageServer(pageDir);
      const browser = await launchBrowser();
      try {
        const { page } = await startApp(browser.context, `${server.url}/`);
        await poison(page, row.urls(server.url), row.body);
        await page.reload();
        await waitReady(page);
        assert.equal(await page.evaluate(() => document.documentElement.outerHTML.includes('planted-by-a-page')), false);
        assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker controls the page');
        const built = readFileSync(join(pageDir, row.file), 'utf8');
        assert.equal(await keptText(page, `${server.url}/${row.file}`), built, 'the entry is replaced');
      } finally {
        await browser.close();
        await server.close();
      }
    });
  }

  test('offline, a changed index.html is not served: the start fails instead', async () => {
    const server = await startPageServer(pageDir);
    const browser = await launchBrowser();
    try {
      const { page } = await startApp(browser.context, `${server.url}/`);
      await poison(page, rows[0].urls(server.url), rows[0].body);
      await browser.context.setOffline(true);
      const second = await browser.context.newPage();
      await assert.rejects(second.goto(`${server.url}/`), /net::ERR_/);
      // The browser shows its own error page.
      await waitFor(() => second.url().startsWith('chrome-error:'), 'the error page');
      await waitFor(() => second.content().catch(() => null), 'the error page loaded').then((html) =>
        assert.equal(html.includes(planted), false),
      );
    } finally {
      await browser.close();
      await server.close();
    }
  });
});

describe('a new version', () => {
  let secondBuild;

  // The same page built again with one comment more in index.html: another hash.
  before(async () => {
    secondBuild = mkdtempSync(join(tmpdir(), 'tolami-second-build-'));
    const { build } = await import(join(webDir, 'node_modules/vite/dist/node/index.js'));
    await build({
      root: webDir,
      logLevel: 'silent',
      build: { outDir: secondBuild, emptyOutDir: true },
      plugins: [{ name: 'second-build', transformIndexHtml: (html) => html.replace('</body>', '<!-- second build --></body>') }],
    });
  });

  after(() => rmSync(secondBuild, { recursive: true, force: true }));

  const isSecondBuild = (page) => page.evaluate(() => document.documentElement.outerHTML.includes('<!-- second build -->'));

  test('installs in the background, never takes over with a project open, and takes over at the next start', async () => {
    const server = await startPageServer(pageDir, { base: '/tolami/' });
    const browser = await launchBrowser();
    try {
      const { context } = browser;
      const first = await startApp(context, `${server.url}/`);
      const { page } = first;
      const [firstCache] = await cacheNames(page);
      // Caches the new version must leave alone: another app's, and this app's in another folder.
      const foreign = ['someone-else', `tolami-school ${new URL(server.url).origin}/other/ 0123456789abcdef`];
      await page.evaluate((names) => Promise.all(names.map((name) => caches.open(name))), foreign);
      await openProjectFolder(first, 'project', project);
      await page.click('#btn-toggle-edit');
      await typeAtEnd(page, addition);

      server.serveFrom(secondBuild);
      await page.evaluate(async () => (await navigator.serviceWorker.ready).update());
      await waitFor(async () => (await versionStatus(page)).shown, 'the status line');
      assert.deepEqual(await versionStatus(page), { shown: true, text: messages.newVersionReady });
      assert.equal(messages.newVersionReady, messages.newVersionReady);
      const waiting = () => page.evaluate(async () => (await navigator.serviceWorker.ready).waiting?.state ?? null);
      assert.equal(await waiting(), 'installed', 'the new version waits');
      assert.equal((await cacheNames(page)).length, 2 + foreign.length, 'both versions are kept while the old one runs');
      // The waiting version holds the editor's files already: taking over, which deletes the
      // old version's, leaves the editor its files.
      const [secondCache] = (await cacheNames(page)).filter((name) => name !== firstCache && !foreign.includes(name));
      const secondKeeps = await page.evaluate(
        async (name) => (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname),
        secondCache,
      );
      assert.deepEqual(editorFiles.filter((url) => !secondKeeps.includes(`/tolami${url}`)), [], "editor files the new version lacks");

      // Another start while the project is open in the first window: the new version waits on.
      const second = await startApp(context, `${server.url}/`);
      assert.equal(await isSecondBuild(second.page), false, 'the second window runs the old version');
      assert.deepEqual(await versionStatus(second.page), { shown: true, text: messages.newVersionReady });
      assert.equal(await waiting(), 'installed');
      assert.ok(await frameShows(page, addedText), 'the first window still previews its project');
      await second.page.close();

      // The first window saves, leaves the project and starts again: now the new version takes over.
      await page.keyboard.press('Control+s');
      await waitFor(async () => (await page.textContent('#btn-save-file')) === messages.saveButton, 'the save');
      await page.click('#btn-back-home');
      await page.reload();
      // The page starts, the new version takes over, and the page loads again from it.
      await waitFor(() => isSecondBuild(page).catch(() => false), 'the new version in the page');
      await waitReady(page);
      assert.equal(await waiting(), null);
      assert.deepEqual((await versionStatus(page)).shown, false);
      const caches = await cacheNames(page);
      assert.ok(!caches.includes(firstCache), 'the old version is deleted');
      assert.deepEqual(caches.filter((name) => !foreign.includes(name)).length, 1);
      assert.deepEqual(foreign.filter((name) => caches.includes(name)), foreign, 'other caches stay');
      assert.deepEqual(first.dialogs, []);
    } finally {
      await browser.close();
      await server.close();
    }
  });
});
