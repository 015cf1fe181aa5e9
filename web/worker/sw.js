// Service worker of the page (browser road), two jobs:
//
// The virtual server: answers every request under "/virtual-server/" with the file the page
// holds in memory, so the preview sees unsaved edits and relative links work. It keeps no
// state and nothing of it is cached; each request asks a page window for its one file.
//
// The app shell: it keeps the page's files in a cache named by their hash, and answers them
// from there, so the page starts, edits, previews and exports without a network; every other
// request goes to the network as if there were no worker. The files come in two stages: the
// page's own (APP_SHELL_FILES), which installing keeps, and the code editor's (EDITOR_FILES,
// most of the bytes), which a first version keeps after it controls the page, when the page
// asks (services/editor-files.js): a first visit is ready once the page's own files are kept,
// and the editor's files follow in the background; an editor file asked for meanwhile waits
// for its fetch under way, or is fetched at once. A new version installs beside the running one
// with both stages and waits: the page asks it to take over when it starts with no project
// open (services/app-version.js), and on taking over it deletes this app's older caches, whose
// editor files it no longer needs since it holds its own.
//
// The same worker runs under the preview's own address when the teacher publishes the folder
// under a second one (preview-origin.json): registered there as "sw.js?preview" by the relay
// document (preview-relay.html), which the app's page loads hidden. There it is the preview's
// virtual server only: the window it asks is the relay, which passes the question on to the
// app's page, and it keeps only the relay's files. The app's page answers no question from
// the worker under its own address then, so a project's page never runs in the app's origin.
//
// The build puts these definitions before this text, read from the page's own tables:
//   WORKER_CONTENT_TYPES        extension -> content type of the files labelled by type
//   NO_CLIENT_TEXT              the answer when no page window can be asked
//   virtualFileMissing(path)    the answer for a file the page does not hold
//   APP_SHELL_FILES             the page's files to keep, relative to this worker: path ->
//                               { sha256 (hex) of its bytes, content type }
//   EDITOR_FILES                the editor's files to keep, the same way, in the order the
//                               editor asks for them
//   APP_SHELL_VERSION           a hash of the paths and bytes of both
//   PREVIEW_RELAY_FILES         of those, the files the preview's address keeps, the relay
//                               document first
//   SETTINGS_FILE               the settings a teacher edits (preview-origin.json), kept apart
//   VIRTUAL_FILE_QUESTION       the type of the question a page window answers for one file
/* global WORKER_CONTENT_TYPES, NO_CLIENT_TEXT, virtualFileMissing, APP_SHELL_FILES, EDITOR_FILES,
   APP_SHELL_VERSION, PREVIEW_RELAY_FILES, SETTINGS_FILE, VIRTUAL_FILE_QUESTION */

const VIRTUAL_PREFIX = '/virtual-server/';
const TEXT_PLAIN = 'text/plain; charset=utf-8';
const IS_PREVIEW_ADDRESS = new URL(self.location.href).searchParams.has('preview');

function getMimeType(filePath) {
  const extension = filePath.slice(filePath.lastIndexOf('.') + 1).toLowerCase();
  return Object.hasOwn(WORKER_CONTENT_TYPES, extension)
    ? WORKER_CONTENT_TYPES[extension]
    : 'application/octet-stream';
}

// Pages shown by the virtual server itself (the preview frame, a preview window, or the
// frame's off page) hold no project files and never answer; asking one would leave the
// request pending for good.
function isVirtualServerPage(client) {
  const url = new URL(client.url);
  return url.protocol === 'about:' || url.pathname.includes(VIRTUAL_PREFIX);
}

// The windows that may hold the project: under the preview's address only relay documents
// (any other window there, such as a file a previewed page opened on its own, never answers,
// and asking it would leave the request pending for good).
const RELAY_URL = new URL(PREVIEW_RELAY_FILES[0], self.location).href;

function holdsProjects(client) {
  if (IS_PREVIEW_ADDRESS) return client.url.split(/[?#]/)[0] === RELAY_URL;
  return !isVirtualServerPage(client);
}

// -> the page's reply, or null when that window holds no project (a relay the app's page has
// not connected).
function askPage(client, filePath) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => {
      channel.port1.close();
      resolve(event.data?.notHolding ? null : event.data);
    };
    client.postMessage({ type: VIRTUAL_FILE_QUESTION, filePath }, [channel.port2]);
  });
}

async function handleVirtualRequest(event) {
  const pathname = new URL(event.request.url).pathname;
  let relative = pathname.slice(pathname.indexOf(VIRTUAL_PREFIX) + VIRTUAL_PREFIX.length);
  if (relative === '' || relative.endsWith('/')) relative += 'index.html';
  // A malformed escape throws here, and the request fails as a network error.
  const filePath = decodeURIComponent(relative);

  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  let reply = null;
  for (const client of windows.filter(holdsProjects)) {
    reply = await askPage(client, filePath);
    if (reply) break;
  }
  if (!reply) {
    return new Response(NO_CLIENT_TEXT, {
      status: 404,
      headers: { 'Content-Type': TEXT_PLAIN },
    });
  }

  if (reply.status === 200) {
    return new Response(reply.data, {
      status: 200,
      headers: {
        'Content-Type': getMimeType(filePath),
        'Cache-Control': 'no-cache, no-store, must-revalidate',
        Pragma: 'no-cache',
        Expires: '0',
      },
    });
  }
  return new Response(reply.error || virtualFileMissing(filePath), {
    status: reply.status || 404,
    headers: { 'Content-Type': TEXT_PLAIN },
  });
}

// ---- the app shell ----

// One cache per version and per place the app is hosted: two copies of the app under one
// origin (/tolami/ and /tolami-test/) share its cache storage and must not delete each
// other's files.
const CACHE_PREFIX = `tolami-school ${self.registration.scope} `;
const CACHE_NAME = CACHE_PREFIX + APP_SHELL_VERSION;
const INDEX_URL = new URL('index.html', self.registration.scope).href;
// address -> { sha256, type } of each kept file, of either stage; the preview's address keeps
// the relay's only.
const keptHere = ([path]) => !IS_PREVIEW_ADDRESS || PREVIEW_RELAY_FILES.includes(path);
const byAddress = (files) =>
  Object.entries(files)
    .filter(keptHere)
    .map(([path, entry]) => [new URL(path, self.location).href, entry]);
const pageFiles = byAddress(APP_SHELL_FILES).map(([url]) => url);
const editorFiles = byAddress(EDITOR_FILES).map(([url]) => url);
const appShellFiles = new Map([...byAddress(APP_SHELL_FILES), ...byAddress(EDITOR_FILES)]);

// Any page of the origin can write into its cache storage (caches.put), so a kept entry is
// answered only when it is what this worker put there: status 200 and the build's bytes
// (their SHA-256 is in this worker's text), and headers that change nothing of what the bytes
// do (a Refresh header on the page would do harm with the right bytes too).
async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The bytes of `response` when they are the build's own file at `url`, else null.
async function buildsOwnBytes(url, response) {
  if (!response || response.status !== 200) return null;
  const bytes = await response.arrayBuffer();
  return (await sha256Hex(bytes)) === appShellFiles.get(url).sha256 ? bytes : null;
}

const typeEssence = (type) => (type ?? '').split(';')[0].trim().toLowerCase();
const javascriptTypes = new Set(['application/javascript', 'text/javascript', 'application/x-javascript']);
const isScript = (url) => javascriptTypes.has(typeEssence(appShellFiles.get(url).type));

// How a file is kept. A script keeps the server's own answer: Chromium compiles a script that
// the installing worker puts into its cache and uses that code on every later start, for an
// answer that came from the network only (measured: a copy made here made opening the editor
// some 60 ms slower). Headers do nothing to what a script's bytes do as long as its type is a
// script's. Every other file (the page, style sheets, fonts, images) is kept as a plain copy
// with the build's type alone: never a redirected answer, which a navigation may not be
// given, and nothing the server or anyone else added.
const keepsServerAnswer = (url, response) =>
  isScript(url) &&
  response.status === 200 &&
  !response.redirected &&
  javascriptTypes.has(typeEssence(response.headers.get('Content-Type')));

const plainCopy = (url, bytes) =>
  new Response(bytes, { status: 200, headers: { 'Content-Type': appShellFiles.get(url).type } });

function hasKeptHeaders(url, entry) {
  if (isScript(url)) return javascriptTypes.has(typeEssence(entry.headers.get('Content-Type')));
  const headers = [...entry.headers];
  return headers.length === 1 && headers[0][0] === 'content-type' && headers[0][1] === appShellFiles.get(url).type;
}

// Whether the entry kept for `url` is as this worker keeps it. The entry itself is answered,
// not a copy (see above); its clone reads the very bytes it will give.
async function isKeptAnswer(url, entry) {
  if (!entry || !hasKeptHeaders(url, entry)) return false;
  return (await buildsOwnBytes(url, entry.clone())) !== null;
}

// Each file asked from the server itself (an old copy in the browser's HTTP cache is checked
// first) and kept when its bytes are the build's. -> { answer, kept }: what was kept, or else
// the server's answer, and whether it was kept. A script is put as it came (the browser's
// fast way for a large body, where a clone read here would be slow) and checked as kept.
async function keepFromServer(cache, url) {
  const response = await fetch(new Request(url, { cache: 'no-cache' }));
  if (keepsServerAnswer(url, response)) {
    await cache.put(url, response);
    const entry = await cache.match(url);
    if (await isKeptAnswer(url, entry)) return { answer: entry, kept: true };
    await cache.delete(url);
    return { answer: entry, kept: false };
  }
  const bytes = await response.arrayBuffer();
  if (response.status !== 200 || (await sha256Hex(bytes)) !== appShellFiles.get(url).sha256) {
    const { status, statusText, headers } = response;
    return { answer: new Response(bytes, { status, statusText, headers }), kept: false };
  }
  const copy = plainCopy(url, bytes);
  await cache.put(url, copy.clone());
  return { answer: copy, kept: true };
}

// The one fetch of each file under way (address -> keepFromServer's promise): an editor file
// the page asks for while the background keeping fetches it waits for that fetch instead of
// fetching it a second time, and the keeping skips a file the page's request fetches.
const fetching = new Map();

function keepFromServerOnce(cache, url) {
  const running = fetching.get(url);
  if (running) {
    const again = () => keepFromServer(cache, url);
    return running.then(async ({ kept }) => (kept ? { answer: await cache.match(url), kept } : again()), again);
  }
  const task = keepFromServer(cache, url).finally(() => fetching.delete(url));
  fetching.set(url, task);
  return task;
}

// Installing keeps `urls` or nothing: a version that cannot keep all of them does not install,
// and the next try starts afresh.
async function keepAppShell(urls) {
  const cache = await caches.open(CACHE_NAME);
  const keeping = Promise.all(
    urls.map(async (url) => {
      const { answer, kept } = await keepFromServer(cache, url);
      if (!answer.ok) throw new Error(`${url}: ${answer.status}`);
      if (!kept) throw new Error(`${url}: not the file this version was built with`);
    }),
  );
  await keeping.catch(async (error) => {
    await caches.delete(CACHE_NAME);
    throw error;
  });
}

// The editor's files are fetched one at a time in the order the editor asks for them: when a
// pupil opens a project meanwhile, the editor's first files then have the whole connection
// (fetched side by side, its main module shared it with the JavaScript service, twice its size
// and needed last; measured over an emulated 10 Mbit/s), and a file the editor asks for before
// its turn is fetched at once (answerFromAppShell).
let editorKeeping = null;

async function missingEditorFiles(cache) {
  const present = new Set((await cache.keys()).map((request) => request.url));
  return editorFiles.filter((url) => !present.has(url));
}

// -> whether every editor file is kept now. One keeping at a time; a file that does not
// arrive is left for the next keeping (the next start, or the network coming back) and for
// the request that needs it.
function keepEditorFiles() {
  editorKeeping ??= (async () => {
    const cache = await caches.open(CACHE_NAME);
    let all = true;
    for (const url of editorFiles) {
      // Kept already, or meanwhile by the request of a page that needed it before its turn.
      if (!fetching.has(url) && (await cache.match(url))) continue;
      const { kept } = await keepFromServerOnce(cache, url).catch(() => ({ kept: false }));
      all &&= kept;
    }
    return all;
  })().finally(() => {
    editorKeeping = null;
  });
  return editorKeeping;
}

async function editorFilesKept() {
  return (await missingEditorFiles(await caches.open(CACHE_NAME))).length === 0;
}

// The kept file that answers a request, or null: the page's address (the folder, or
// index.html with any query) is index.html; any other file only under its exact address.
function appShellUrlFor(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  url.hash = '';
  if (request.mode === 'navigate' && !IS_PREVIEW_ADDRESS) {
    const page = url.origin + url.pathname;
    if (page === self.registration.scope || page === INDEX_URL) return INDEX_URL;
  }
  return appShellFiles.has(url.href) ? url.href : null;
}

// From the cache when it holds what this worker kept; otherwise (missing, or changed by a
// page) from the server, kept again when the server's bytes are the build's. A server that has
// other bytes (a newer version published meanwhile) is answered as it is, and not kept; with
// the server out of reach the request fails: a changed entry is never answered.
async function answerFromAppShell(url) {
  const cache = await caches.open(CACHE_NAME);
  if (!fetching.has(url)) {
    const entry = await cache.match(url);
    if (await isKeptAnswer(url, entry)) return entry;
  }
  return (await keepFromServerOnce(cache, url)).answer;
}

async function deleteOlderCaches() {
  const names = await caches.keys();
  await Promise.all(
    names
      .filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE_NAME && name !== SETTINGS_CACHE)
      .map((name) => caches.delete(name)),
  );
}

// ---- the teacher's settings ----

// The settings file changes without a new build (the teacher edits it on the host), so it is
// no kept file of a version: asked from the server first, with the last answer kept in a
// cache of its own for starts without a network (or a server that does not answer in time).
const SETTINGS_CACHE = `${CACHE_PREFIX}settings`;
const SETTINGS_URL = new URL(SETTINGS_FILE, self.location).href;
const SETTINGS_WAIT_MS = 3000;

// On installing, so that a start without a network has them even when the page read them
// before any worker ran (a first visit). A host without the file installs all the same.
async function keepSettings() {
  try {
    const response = await fetch(new Request(SETTINGS_URL, { cache: 'no-store' }));
    if (response.ok) await (await caches.open(SETTINGS_CACHE)).put(SETTINGS_URL, response);
  } catch {
    // kept at the next answer instead
  }
}

async function answerSettings() {
  const cache = await caches.open(SETTINGS_CACHE);
  const fetched = fetch(new Request(SETTINGS_URL, { cache: 'no-store' })).then(async (response) => {
    if (response.ok) await cache.put(SETTINGS_URL, response.clone());
    return response;
  });
  const late = new Promise((resolve) => setTimeout(resolve, SETTINGS_WAIT_MS, null));
  const answer = await Promise.race([fetched.catch(() => null), late]);
  // Neither in time nor kept: whatever the server says in the end.
  return answer ?? (await cache.match(SETTINGS_URL)) ?? fetched;
}

// A page that starts asks a waiting new version to take over. It does only when that page
// is the app's one window (besides preview windows, which hold nothing): another window may
// have a project open, and changing the files under it is what this waiting avoids.
async function answerTakeOver(event) {
  const port = event.ports[0];
  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const others = windows.filter(
    (client) =>
      client.id !== event.source?.id && client.url.startsWith(self.registration.scope) && !isVirtualServerPage(client),
  );
  const takingOver = others.length === 0 && self.serviceWorker?.state === 'installed';
  if (takingOver) await self.skipWaiting();
  port?.postMessage({ takingOver });
}

self.addEventListener('install', (event) => {
  // The first version keeps the page's files and takes over at once: the page waits for this.
  // A later one installs in the background and waits (see above); it keeps the editor's files
  // too, so that taking over, which deletes the older version's, never leaves the app without
  // them. Under the preview's address nothing is open that a new version could change under a
  // pupil.
  const urls = self.registration.active ? [...pageFiles, ...editorFiles] : pageFiles;
  event.waitUntil(
    Promise.all([keepAppShell(urls), keepSettings()]).then(() => IS_PREVIEW_ADDRESS && self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(deleteOlderCaches().then(() => self.clients.claim()));
});

// The page's questions, each answered on the port it sends: KEEP_EDITOR_FILES keeps what is
// missing of the editor's files (the keeping lives as long as this event) -> { kept };
// EDITOR_FILES_KEPT -> { kept } at once.
const answerOnPort = (event, answer) =>
  answer.catch(() => false).then((kept) => event.ports[0]?.postMessage({ kept }));

self.addEventListener('message', (event) => {
  const type = event.data?.type;
  if (type === 'TAKE_OVER') event.waitUntil(answerTakeOver(event));
  if (type === 'KEEP_EDITOR_FILES') event.waitUntil(answerOnPort(event, keepEditorFiles()));
  if (type === 'EDITOR_FILES_KEPT') event.waitUntil(answerOnPort(event, editorFilesKept()));
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  // Only this origin's own addresses: a request of a controlled page for another origin's
  // files is no question for this worker.
  if (url.origin !== self.location.origin) return;
  if (url.pathname.includes(VIRTUAL_PREFIX)) {
    event.respondWith(handleVirtualRequest(event));
    return;
  }
  if (request.method === 'GET' && url.origin + url.pathname === SETTINGS_URL) {
    event.respondWith(answerSettings());
    return;
  }
  const kept = appShellUrlFor(request);
  if (kept) event.respondWith(answerFromAppShell(kept));
});
