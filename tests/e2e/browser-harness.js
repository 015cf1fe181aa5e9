// Browser-road harness: the built page in Debian's Chromium through playwright-core.
//
// Exports
//   pageDir                       the page build served by default: env TOLAMI_PAGE_DIR, else
//                                 ../../build-test/page relative to this folder.
//   startPageServer(dir?, options?)
//                                 serves dir on http://127.0.0.1:<free port>/ with a small
//                                 node http server -> { url, previewUrl, close(), serveFrom(dir),
//                                 served }.
//                                 options: { base ("/": the folder the page is hosted in, such
//                                 as "/tolami/"; url then ends in it, without its last "/"),
//                                 previewOrigin (false: with true the same folder is served on
//                                 a second port too, previewUrl, and preview-origin.json names
//                                 both addresses, as a teacher writes it) }.
//                                 serveFrom(dir) serves another build from then on; served
//                                 counts what went out on both ports: { requests: [path],
//                                 bytes } (bodies).
//   launchBrowser(device?)        Chromium (/usr/bin/chromium, headless, fresh profile folder)
//                                 -> { context, close() } (a playwright BrowserContext).
//                                 device: playwright context options that emulate a device
//                                 ({ viewport, hasTouch, isMobile, deviceScaleFactor }).
//   openPage(options?)            server + browser + a page at the page's index.html, waiting
//                                 until start-up has finished (html[data-page-ready]) and the
//                                 service worker has kept the editor's files too
//                                 (keepEditorFiles).
//                                 options: { dir, base ("/", as startPageServer's), path
//                                 ("/index.html"), waitReady (true), shared (true),
//                                 previewOrigin (true: the preview runs on a second port, as
//                                 startPageServer's), device (as launchBrowser's) }. With
//                                 shared (the default) the page gets a fresh context (own
//                                 storage, own OPFS) in one Chromium process kept for the whole
//                                 test file, which saves a browser start per test, and ended
//                                 after the file's tests; shared: false gives the page a
//                                 Chromium of its own with a persistent profile (what
//                                 installability needs).
//                                 -> { page, context, url, previewUrl, logs, dialogs, close() }
//                                 logs: [{ type, text }] from the page's console and uncaught
//                                 errors; dialogs: [{ type, message }] of every alert, confirm
//                                 and prompt. Dialogs are answered by page.answerDialog, a
//                                 function (dialog) -> true (accept) | false (dismiss) |
//                                 string (prompt text); by default every dialog is accepted.
//   withPage([options,] fn)       openPage(options), then fn(session); the page (and its
//                                 server and browser or context) is closed afterwards, also
//                                 when fn throws.
//   answerDialogs(page, dialogs)  records and answers a page's dialogs as openPage's pages do
//                                 (for a second tab of the same context).
//   closeSharedBrowser()          ends the Chromium process of shared pages.
//   previewFrame(page)            the playwright Frame of the page's preview frame (whatever
//                                 origin it shows); evaluate in it to read the pupil's page.
//   previewText(page)             -> the preview's body text ('' while it has none).
//   keepEditorFiles(page)         asks the page's service worker to keep the editor's files
//                                 (as the page does after start-up; a keeping under way is
//                                 joined) -> whether all are kept, or null without a worker.
//   forgetKeptFile(page, path)    deletes the page's file `path` (such as the editor's loader,
//                                 "/npm/…/loader.js") from the caches of the page's service
//                                 worker, which then asks the network for it: for tests of a
//                                 file that does not load.
//   fillOpfsFolder(page, name, files)
//                                 creates (or empties) the folder `name` at the top of the
//                                 origin-private file system and fills it. files: an object
//                                 path -> string (written as UTF-8) or Uint8Array/Buffer
//                                 (written as bytes); "a/b.css" creates the subfolder "a".
//   usePickerFolder(page, name)   replaces window.showDirectoryPicker with a function that
//                                 resolves to the real directory handle of OPFS folder `name`
//                                 (or rejects with an AbortError when name is null, like a
//                                 cancelled picker).
//   readOpfsFile(page, name, path)  -> Buffer of the file's bytes, or null when missing.
//   listOpfsFolder(page, name)    -> sorted list of every file path under the folder.
//   collectConsole(page)          -> array that fills with { type, text } of console output.
//   openFolderThroughModal(page, name, files?)
//                                 the home card's road into a project: fills OPFS folder
//                                 `name` with files (when given, as fillOpfsFolder), hands it
//                                 to the directory picker and clicks through the folder modal.
//                                 It waits for nothing after the click: callers wait for what
//                                 they check.
//   openFolderAndList(page, name, files?)
//                                 openFolderThroughModal, then waits until the workspace shows
//                                 with its file list drawn (a file row or the empty message).
//   pageSettled(page)             waits until the page is quiet: two animation frames have
//                                 passed with no write of its own in flight (a file of the
//                                 origin-private file system being written, removed or moved;
//                                 an IndexedDB transaction), which every page opened here
//                                 counts from its start. A check that something did NOT happen
//                                 (nothing saved, no second dialog) comes after it, never after
//                                 a timer.
//   isHidden(page, selector)      whether the first match has the page's `hidden` class.
//   pageDatabase                  { name, version } of the page's IndexedDB database (recent
//                                 projects, backups, drafts), read from the page's own
//                                 database module: tests take them from here.
//   readStoredRecord(page, store, key)
//                                 -> the record under key in that object store of the page's
//                                 database, or null.
//   putStoredRecord(page, store, record)
//                                 writes one record into that object store.

import { createServer } from 'node:http';
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after } from 'node:test';
import { chromium } from 'playwright-core';
import { contentTypeFor } from '../../web/src/base/content-types.js';
import { databaseName, databaseVersion } from '../../web/src/services/database.js';
import { clickThroughFolderModal } from './folder-modal.js';

const here = fileURLToPath(new URL('.', import.meta.url));

export const pageDir = resolve(process.env.TOLAMI_PAGE_DIR || join(here, '../../build-test/page'));


function pageBuildAt(dir) {
  const root = resolve(dir);
  if (!existsSync(join(root, 'index.html'))) {
    throw new Error(`no page build in ${root}: build the web_page target first`);
  }
  return root;
}

// Listens on a free port of 127.0.0.1 -> the port.
function listenOnFreePort(server) {
  return new Promise((resolveServer, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolveServer(server.address().port));
  });
}

function closeServer(server) {
  return new Promise((done) => {
    server.closeAllConnections?.();
    server.close(() => done());
  });
}

export async function startPageServer(dir = pageDir, { base = '/', previewOrigin = false } = {}) {
  let root = pageBuildAt(dir);
  const served = { requests: [], bytes: 0 };
  let settings = null;
  const answer = (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (settings && path === `${base}preview-origin.json`) {
      res.writeHead(200, { 'Content-Type': contentTypeFor(path), 'Cache-Control': 'no-store' });
      res.end(JSON.stringify(settings));
      return;
    }
    const inside = path.startsWith(base) ? path.slice(base.length) : null;
    const file = inside === null ? '' : normalize(join(root, inside === '' || inside.endsWith('/') ? `${inside}index.html` : inside));
    if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    served.requests.push(path);
    served.bytes += statSync(file).size;
    res.writeHead(200, {
      'Content-Type': contentTypeFor(file),
      'Cache-Control': 'no-store',
    });
    createReadStream(file).pipe(res);
  };
  const servers = [createServer(answer)];
  if (previewOrigin) servers.push(createServer(answer));
  const [url, previewUrl] = (await Promise.all(servers.map(listenOnFreePort))).map(
    (port) => `http://127.0.0.1:${port}${base.slice(0, -1)}`,
  );
  if (previewUrl) settings = { app: `${url}/`, preview: `${previewUrl}/` };
  return {
    url,
    previewUrl,
    served,
    serveFrom: (next) => {
      root = pageBuildAt(next);
    },
    close: () => Promise.all(servers.map(closeServer)),
  };
}

export async function launchBrowser(device = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'tolami-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
    ...device,
  });
  return {
    context,
    close: async () => {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

let sharedBrowser = null;

// playwright gives a launched (non-persistent) browser a fresh temporary profile folder.
async function newSharedContext(device = {}) {
  sharedBrowser ??= chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
  });
  const context = await (await sharedBrowser).newContext(device);
  return { context, close: () => context.close().catch(() => {}) };
}

// In a test file's process (node --test), the shared Chromium ends after the file's tests
// (this module must be loaded with the file, as a static import, for that).
if (process.env.NODE_TEST_CONTEXT) after(() => closeSharedBrowser());

export async function closeSharedBrowser() {
  if (!sharedBrowser) return;
  const browser = sharedBrowser;
  sharedBrowser = null;
  await (await browser).close();
}

export function collectConsole(page) {
  const logs = [];
  page.on('console', (message) => logs.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => logs.push({ type: 'pageerror', text: String(error) }));
  return logs;
}

// Counts the page's writes in flight, in every frame, from before its own scripts run.
function countWritesInFlight() {
  const io = { inFlight: 0, started: 0 };
  Object.defineProperty(window, '__tolamiTestIo', { value: io });
  const track = (promise) => {
    io.inFlight += 1;
    io.started += 1;
    const done = () => {
      io.inFlight -= 1;
    };
    promise.then(done, done);
    return promise;
  };
  const wrap = (prototype, name, opened) => {
    const original = prototype?.[name];
    if (typeof original !== 'function') return;
    prototype[name] = function (...args) {
      const result = original.apply(this, args);
      return opened ? opened(result) : track(result);
    };
  };
  // A writable stays in flight until it is closed or aborted.
  wrap(globalThis.FileSystemFileHandle?.prototype, 'createWritable', (result) =>
    result.then((writable) => {
      io.inFlight += 1;
      io.started += 1;
      let ended = false;
      const end = () => {
        if (!ended) io.inFlight -= 1;
        ended = true;
      };
      for (const name of ['close', 'abort']) {
        const original = writable[name].bind(writable);
        writable[name] = (...args) => original(...args).finally(end);
      }
      return writable;
    }),
  );
  wrap(globalThis.FileSystemDirectoryHandle?.prototype, 'removeEntry');
  wrap(globalThis.FileSystemHandle?.prototype, 'move');
  wrap(globalThis.FileSystemHandle?.prototype, 'remove');
  const transaction = globalThis.IDBDatabase?.prototype.transaction;
  if (transaction) {
    IDBDatabase.prototype.transaction = function (...args) {
      const opened = transaction.apply(this, args);
      io.inFlight += 1;
      io.started += 1;
      let ended = false;
      const end = () => {
        if (!ended) io.inFlight -= 1;
        ended = true;
      };
      for (const event of ['complete', 'abort', 'error']) opened.addEventListener(event, end);
      return opened;
    };
  }
}

export function pageSettled(page) {
  return page.evaluate(async () => {
    const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const io = window.__tolamiTestIo;
    for (let last = -1; ; ) {
      await frames();
      if (io.inFlight === 0 && io.started === last) return;
      last = io.inFlight === 0 ? io.started : -1;
    }
  });
}

export async function openPage({
  dir = pageDir,
  base = '/',
  path = '/index.html',
  waitReady = true,
  shared = true,
  previewOrigin = true,
  device = {},
} = {}) {
  const server = await startPageServer(dir, { base, previewOrigin });
  const browser = shared ? await newSharedContext(device) : await launchBrowser(device);
  await browser.context.addInitScript(countWritesInFlight);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const logs = collectConsole(page);
  const dialogs = [];
  answerDialogs(page, dialogs);
  await page.goto(server.url + path);
  if (waitReady) {
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    await keepEditorFiles(page);
  }
  return {
    page,
    context: browser.context,
    url: server.url,
    previewUrl: server.previewUrl,
    logs,
    dialogs,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

export async function withPage(options, fn) {
  if (typeof options === 'function') return withPage({}, options);
  const session = await openPage(options);
  try {
    return await fn(session);
  } finally {
    await session.close();
  }
}

// Records every dialog of `page` in `dialogs` and answers it through page.answerDialog
// (accepting everything until a test sets its own), as openPage's pages do.
export function answerDialogs(page, dialogs) {
  page.answerDialog = () => true;
  page.on('dialog', async (dialog) => {
    dialogs.push({ type: dialog.type(), message: dialog.message() });
    const answer = page.answerDialog(dialog);
    if (dialog.type() === 'beforeunload' || answer === true) await dialog.accept();
    else if (typeof answer === 'string') await dialog.accept(answer);
    else await dialog.dismiss();
  });
}

export async function previewFrame(page) {
  const frame = await (await page.waitForSelector('#preview-frame', { state: 'attached' })).contentFrame();
  if (!frame) throw new Error('the preview frame has no document');
  return frame;
}

export async function previewText(page) {
  const frame = await previewFrame(page);
  return frame.evaluate(() => document.body?.textContent ?? '').catch(() => '');
}

export function keepEditorFiles(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const worker = navigator.serviceWorker?.controller;
        if (!worker) {
          resolve(null);
          return;
        }
        const channel = new MessageChannel();
        channel.port1.onmessage = (event) => resolve(event.data.kept);
        worker.postMessage({ type: 'KEEP_EDITOR_FILES' }, [channel.port2]);
      }),
  );
}

export async function forgetKeptFile(page, path) {
  const forgotten = await page.evaluate(async (path) => {
    let count = 0;
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      for (const request of await cache.keys()) {
        if (new URL(request.url).pathname.endsWith(path)) count += Number(await cache.delete(request));
      }
    }
    return count;
  }, path);
  if (forgotten === 0) throw new Error(`the service worker keeps no ${path}`);
}

function encodeFiles(files) {
  return Object.entries(files).map(([path, content]) =>
    typeof content === 'string'
      ? { path, text: content }
      : { path, base64: Buffer.from(content).toString('base64') },
  );
}

export async function fillOpfsFolder(page, name, files) {
  await page.evaluate(
    async ({ name, entries }) => {
      const root = await navigator.storage.getDirectory();
      await root.removeEntry(name, { recursive: true }).catch(() => {});
      const top = await root.getDirectoryHandle(name, { create: true });
      for (const entry of entries) {
        const pieces = entry.path.split('/');
        let folder = top;
        for (const piece of pieces.slice(0, -1)) {
          folder = await folder.getDirectoryHandle(piece, { create: true });
        }
        const handle = await folder.getFileHandle(pieces[pieces.length - 1], { create: true });
        const writable = await handle.createWritable();
        if (entry.text !== undefined) {
          await writable.write(entry.text);
        } else {
          await writable.write(Uint8Array.from(atob(entry.base64), (c) => c.charCodeAt(0)));
        }
        await writable.close();
      }
    },
    { name, entries: encodeFiles(files) },
  );
}

export async function usePickerFolder(page, name) {
  await page.evaluate((name) => {
    window.showDirectoryPicker = async () => {
      if (name === null) throw new DOMException('The user aborted a request.', 'AbortError');
      const root = await navigator.storage.getDirectory();
      return root.getDirectoryHandle(name);
    };
  }, name);
}

export async function readOpfsFile(page, name, path) {
  const base64 = await page.evaluate(
    async ({ name, path }) => {
      try {
        let folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
        const pieces = path.split('/');
        for (const piece of pieces.slice(0, -1)) folder = await folder.getDirectoryHandle(piece);
        const file = await (await folder.getFileHandle(pieces[pieces.length - 1])).getFile();
        const bytes = new Uint8Array(await file.arrayBuffer());
        let text = '';
        for (const byte of bytes) text += String.fromCharCode(byte);
        return btoa(text);
      } catch {
        return null;
      }
    },
    { name, path },
  );
  return base64 === null ? null : Buffer.from(base64, 'base64');
}

export async function listOpfsFolder(page, name) {
  return page.evaluate(async (name) => {
    const paths = [];
    async function walk(folder, prefix) {
      for await (const [entryName, entry] of folder.entries()) {
        const path = prefix ? `${prefix}/${entryName}` : entryName;
        if (entry.kind === 'directory') await walk(entry, path);
        else paths.push(path);
      }
    }
    await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(name), '');
    return paths.sort();
  }, name);
}

export async function openFolderThroughModal(page, name, files) {
  if (files) await fillOpfsFolder(page, name, files);
  await usePickerFolder(page, name);
  await clickThroughFolderModal((selector) => page.click(selector));
}

export async function openFolderAndList(page, name, files) {
  await openFolderThroughModal(page, name, files);
  await page.waitForSelector('#workspace-view:not(.hidden)');
  await page.waitForSelector('#file-list .file-item, #file-list .empty-file-tree');
}

export const isHidden = (page, selector) =>
  page.$eval(selector, (element) => element.classList.contains('hidden'));

// As the page's storage module opens it (the page creates the stores on its first open).
export const pageDatabase = { name: databaseName, version: databaseVersion };

export function readStoredRecord(page, store, key) {
  return page.evaluate(
    ({ database, store, key }) =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open(database.name, database.version);
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const opened = request.result;
          const get = opened.transaction(store).objectStore(store).get(key);
          get.onsuccess = () => {
            opened.close();
            resolve(get.result ?? null);
          };
        };
      }),
    { database: pageDatabase, store, key },
  );
}

export function putStoredRecord(page, store, record) {
  return page.evaluate(
    ({ database, store, record }) =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open(database.name, database.version);
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const opened = request.result;
          const transaction = opened.transaction(store, 'readwrite');
          transaction.objectStore(store).put(record);
          transaction.oncomplete = () => {
            opened.close();
            resolve();
          };
        };
      }),
    { database: pageDatabase, store, record },
  );
}
