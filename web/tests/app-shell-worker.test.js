// The service worker's app shell, run in Node (vm) as the build writes it, over a server and a
// cache storage of its own: a kept file is answered only when its bytes are the build's
// (SHA-256 in the worker's text), a changed entry is fetched again and replaced, a file whose
// bytes do not match is never kept on installing, and the editor's files are kept after a
// first version installs (when the page asks) and by a new version's installing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import vm from 'node:vm';
import { appShellEntries, appShellVersion } from '../app-shell.js';
import { serviceWorkerSource } from '../vite.config.js';

const scope = 'https://school.example/tolami/';
const built = {
  'index.html': '<!doctype html><script type="module" src="./assets/main.js"></script>',
  'assets/main.js': 'document.documentElement.dataset.ready = "yes";',
  'icons/icon.png': '\x89PNG-not-really',
};

// The editor's files, in the order the editor asks for them.
const editor = {
  'vs/loader.js': 'var require = {};',
  'vs/editor.main.js': 'define("vs/editor/editor.main", []);',
  'vs/editor.main.css': '.monaco-editor {}',
  'vs/tsWorker.js': 'self.ts = {};',
};

// The worker text for the page's `files` and the editor's `editorFiles`, as the build writes
// it from a folder holding them.
function workerFor(files, editorFiles = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'tolami-app-shell-'));
  try {
    const write = (list) =>
      Object.entries(list).map(([path, text]) => {
        const source = join(folder, path);
        mkdirSync(dirname(source), { recursive: true });
        writeFileSync(source, text);
        return { path, source };
      });
    const page = write(files);
    const editorKept = write(editorFiles);
    return serviceWorkerSource({
      files: appShellEntries(page),
      editorFiles: appShellEntries(editorKept),
      version: appShellVersion([...page, ...editorKept]),
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// A cache storage as the browser's: match answers a fresh copy of what was put.
function cacheStorage() {
  const caches = new Map();
  const open = async (name) => {
    if (!caches.has(name)) {
      const entries = new Map();
      caches.set(name, {
        entries,
        match: async (url) => entries.get(typeof url === 'string' ? url : url.url)?.clone(),
        put: async (url, response) => {
          entries.set(typeof url === 'string' ? url : url.url, response.clone());
        },
        delete: async (url) => entries.delete(typeof url === 'string' ? url : url.url),
        keys: async () => [...entries.keys()].map((url) => new Request(url)),
      });
    }
    return caches.get(name);
  };
  return {
    caches,
    storage: {
      open,
      keys: async () => [...caches.keys()],
      delete: async (name) => caches.delete(name),
    },
  };
}

// The worker started over `server` (path under the scope -> text; `online` false cuts it;
// `held` path -> a promise the server's answer waits for). `updating`: another version is
// active, as when a new version installs.
function startWorker(server, source = workerFor(built), { updating = false } = {}) {
  const listeners = {};
  const fetched = [];
  const network = { online: true, held: {} };
  const { caches, storage } = cacheStorage();
  const context = {
    self: {
      registration: { scope, active: updating ? { state: 'activated' } : null },
      location: { href: `${scope}sw.js`, origin: new URL(scope).origin, toString: () => `${scope}sw.js` },
      addEventListener: (type, listener) => (listeners[type] = listener),
      clients: { matchAll: async () => [], claim: async () => {} },
    },
    caches: storage,
    crypto: globalThis.crypto,
    fetch: async (request) => {
      const url = typeof request === 'string' ? request : request.url;
      fetched.push(url.slice(scope.length));
      if (!network.online) throw new TypeError('Failed to fetch');
      const path = url.slice(scope.length) || 'index.html';
      await network.held[path];
      const type = path.endsWith('.js') ? 'text/javascript' : 'text/plain';
      return Object.hasOwn(server, path)
        ? new Response(server[path], { status: 200, headers: { 'Content-Type': type, 'X-Server': 'yes' } })
        : new Response('not found', { status: 404 });
    },
    Request,
    Response,
    URL,
    MessageChannel,
    setTimeout,
    console,
  };
  vm.runInNewContext(source, context);

  const wait = (type, event) => {
    let promise = null;
    listeners[type]({ ...event, waitUntil: (p) => (promise = p), respondWith: (p) => (promise = p) });
    return promise;
  };
  return {
    fetched,
    network,
    kept: () => caches.values().next().value?.entries ?? new Map(),
    install: () => wait('install', {}),
    // The page's question `type` -> the worker's answer on the port.
    tell: async (type) => {
      const channel = new MessageChannel();
      const answered = new Promise((resolve) => {
        channel.port1.onmessage = (event) => {
          channel.port1.close();
          resolve(event.data);
        };
      });
      await wait('message', { data: { type }, ports: [channel.port2] });
      return answered;
    },
    // -> the answer, or null when the worker leaves the request to the browser.
    ask: (path, mode = 'no-cors') => wait('fetch', { request: { url: scope + path, method: 'GET', mode } }),
  };
}

test('installing keeps every file; a script as the server gave it, any other file with the build\'s type alone', async () => {
  const worker = startWorker(built);
  await worker.install();
  assert.deepEqual([...worker.kept().keys()].sort(), Object.keys(built).map((path) => scope + path).sort());
  worker.fetched.length = 0;
  const script = await worker.ask('assets/main.js');
  assert.equal(await script.text(), built['assets/main.js']);
  assert.deepEqual([script.headers.get('Content-Type'), script.headers.get('X-Server')], ['text/javascript', 'yes']);
  const page = await worker.ask('', 'navigate');
  assert.equal(await page.text(), built['index.html']);
  assert.deepEqual([...page.headers], [['content-type', 'text/html; charset=utf-8']]);
  assert.deepEqual(worker.fetched, [], 'nothing asked from the server');
});

// [what, path asked, mode, the file changed in the cache]
const poisoned = [
  ['the page at the folder', '', 'navigate', 'index.html'],
  ['the page by its name, with a query', 'index.html?x=1', 'navigate', 'index.html'],
  ['a module script', 'assets/main.js', 'no-cors', 'assets/main.js'],
  ['an image', 'icons/icon.png', 'no-cors', 'icons/icon.png'],
];

for (const [what, asked, mode, file] of poisoned) {
  test(`${what}, changed in the cache by a page, is answered from the server and kept again`, async () => {
    const worker = startWorker(built);
    await worker.install();
    worker.kept().set(scope + file, new Response('<h1>planted</h1>', { status: 200 }));
    worker.fetched.length = 0;
    const answer = await worker.ask(asked, mode);
    assert.equal(await answer.text(), built[file]);
    assert.deepEqual(worker.fetched, [file]);
    assert.equal(await worker.kept().get(scope + file).text(), built[file], 'the entry is replaced');
  });
}

// [what, file, the entry a page put there: the build's bytes with other headers or status]
const changedHeaders = [
  ['the page with a Refresh header', 'index.html', { headers: { 'Content-Type': 'text/html; charset=utf-8', Refresh: '0; url=https://elsewhere.example/' } }],
  ['the page as plain text', 'index.html', { headers: { 'Content-Type': 'text/plain' } }],
  ['a script as a page', 'assets/main.js', { headers: { 'Content-Type': 'text/html' } }],
  ['a script with another status', 'assets/main.js', { status: 201, headers: { 'Content-Type': 'text/javascript' } }],
];

for (const [what, file, init] of changedHeaders) {
  test(`${what}, with the build's bytes, is not answered but kept again from the server`, async () => {
    const worker = startWorker(built);
    await worker.install();
    worker.kept().set(scope + file, new Response(built[file], init));
    worker.fetched.length = 0;
    const answer = await worker.ask(file === 'index.html' ? '' : file, file === 'index.html' ? 'navigate' : 'no-cors');
    assert.deepEqual(worker.fetched, [file]);
    const kept = file === 'index.html' ? 'text/html; charset=utf-8' : 'text/javascript';
    assert.deepEqual([answer.status, answer.headers.get('Content-Type'), answer.headers.get('Refresh')], [200, kept, null]);
    assert.equal(await answer.text(), built[file]);
  });
}

test('a changed entry with the server out of reach fails instead of answering', async () => {
  const worker = startWorker(built);
  await worker.install();
  worker.kept().set(`${scope}index.html`, new Response('<h1>planted</h1>'));
  worker.network.online = false;
  await assert.rejects(worker.ask('', 'navigate'), TypeError);
});

test('a server with other bytes (a newer version published) is answered as it is, and not kept', async () => {
  const server = { ...built };
  const worker = startWorker(server);
  await worker.install();
  server['assets/main.js'] = 'newer();';
  worker.kept().delete(`${scope}assets/main.js`);
  const answer = await worker.ask('assets/main.js');
  assert.equal(await answer.text(), 'newer();');
  assert.equal(answer.headers.get('X-Server'), 'yes');
  assert.equal(worker.kept().has(`${scope}assets/main.js`), false);
});

test('installing fails, keeping nothing, when a fetched file is not the build\'s', async () => {
  const worker = startWorker({ ...built, 'assets/main.js': 'changed on the way();' });
  await assert.rejects(worker.install(), /assets\/main\.js: not the file this version was built with/);
  assert.equal(worker.kept().size, 0);
});

test('requests for other addresses are left to the browser', async () => {
  const worker = startWorker(built);
  await worker.install();
  assert.equal(await worker.ask('other.html'), null);
  assert.equal(await worker.ask('assets/main.js?v=2'), null);
});

const withEditor = { ...built, ...editor };
const keptPaths = (worker) => [...worker.kept().keys()].map((url) => url.slice(scope.length)).sort();

test("a first version installs with the page's files; the editor's follow when the page asks, in their order", async () => {
  const worker = startWorker(withEditor, workerFor(built, editor));
  await worker.install();
  assert.deepEqual(keptPaths(worker), Object.keys(built).sort(), "only the page's files on installing");
  assert.deepEqual(await worker.tell('EDITOR_FILES_KEPT'), { kept: false });
  worker.fetched.length = 0;
  assert.deepEqual(await worker.tell('KEEP_EDITOR_FILES'), { kept: true });
  assert.deepEqual(worker.fetched, Object.keys(editor), 'fetched in the editor\'s order');
  assert.deepEqual(keptPaths(worker), Object.keys(withEditor).sort());
  assert.deepEqual(await worker.tell('EDITOR_FILES_KEPT'), { kept: true });
  worker.fetched.length = 0;
  assert.deepEqual(await worker.tell('KEEP_EDITOR_FILES'), { kept: true });
  assert.deepEqual(worker.fetched, [], 'nothing fetched again');
  const main = await worker.ask('vs/editor.main.js');
  assert.equal(await main.text(), editor['vs/editor.main.js']);
});

test('an editor file asked for while the keeping fetches it waits for that fetch: fetched once', async () => {
  const worker = startWorker(withEditor, workerFor(built, editor));
  await worker.install();
  let release;
  worker.network.held['vs/loader.js'] = new Promise((resolve) => (release = resolve));
  worker.fetched.length = 0;
  const keeping = worker.tell('KEEP_EDITOR_FILES');
  await new Promise((resolve) => setTimeout(resolve, 10));
  const asked = worker.ask('vs/loader.js');
  release();
  assert.equal(await (await asked).text(), editor['vs/loader.js']);
  assert.deepEqual(await keeping, { kept: true });
  assert.deepEqual(worker.fetched.filter((path) => path === 'vs/loader.js'), ['vs/loader.js']);
});

test('an editor file the page asks for before the keeping reaches it is fetched at once and not again', async () => {
  const worker = startWorker(withEditor, workerFor(built, editor));
  await worker.install();
  let release;
  worker.network.held['vs/loader.js'] = new Promise((resolve) => (release = resolve));
  worker.fetched.length = 0;
  const keeping = worker.tell('KEEP_EDITOR_FILES');
  const script = await worker.ask('vs/tsWorker.js');
  assert.equal(await script.text(), editor['vs/tsWorker.js']);
  release();
  assert.deepEqual(await keeping, { kept: true });
  assert.deepEqual(worker.fetched.filter((path) => path === 'vs/tsWorker.js'), ['vs/tsWorker.js']);
});

test('an editor file that does not arrive is reported; the next keeping fetches only it', async () => {
  const server = { ...withEditor };
  delete server['vs/tsWorker.js'];
  const worker = startWorker(server, workerFor(built, editor));
  await worker.install();
  assert.deepEqual(await worker.tell('KEEP_EDITOR_FILES'), { kept: false });
  assert.deepEqual(await worker.tell('EDITOR_FILES_KEPT'), { kept: false });
  server['vs/tsWorker.js'] = editor['vs/tsWorker.js'];
  worker.fetched.length = 0;
  assert.deepEqual(await worker.tell('KEEP_EDITOR_FILES'), { kept: true });
  assert.deepEqual(worker.fetched, ['vs/tsWorker.js']);
});

test("offline, an editor file not kept fails; the page's files are answered", async () => {
  const worker = startWorker(withEditor, workerFor(built, editor));
  await worker.install();
  worker.network.online = false;
  assert.deepEqual(await worker.tell('KEEP_EDITOR_FILES'), { kept: false });
  await assert.rejects(worker.ask('vs/loader.js'), TypeError);
  assert.equal(await (await worker.ask('', 'navigate')).text(), built['index.html']);
});

test("a new version installs with both stages, and fails to install when an editor file does not arrive", async () => {
  const update = startWorker(withEditor, workerFor(built, editor), { updating: true });
  await update.install();
  assert.deepEqual(keptPaths(update), Object.keys(withEditor).sort());

  const server = { ...withEditor };
  delete server['vs/tsWorker.js'];
  const failing = startWorker(server, workerFor(built, editor), { updating: true });
  await assert.rejects(failing.install(), /tsWorker\.js: 404/);
  assert.equal(failing.kept().size, 0, 'nothing kept of the new version');
});
