// The page as an installed app, in Chromium (needs a page build; no display):
//   bench/page/offline-start.sh        (or: node bench/page/offline-start.mjs)
// Env: TOLAMI_PAGE_DIR (default build-test/page), BASELINE_PAGE_DIR (another page build,
// measured beside it in the same runs, e.g. the build of an earlier commit), RUNS (default 3),
// THROTTLE ("10,20": the connection as DevTools emulates it, Mbit/s down and up and ms of
// latency; "off": the loopback as it is).
//
// Kept: the files the service worker keeps (its APP_SHELL_FILES, and EDITOR_FILES where the
// build has them), their size as they lie in the build and gzip-compressed (what a host that
// compresses sends). Each run, for each build in turn, in a fresh browser context with the
// page served from a folder (/tolami/) by a local server that does not compress, over the
// emulated connection (the page's and the service worker's own: DevTools emulates each
// target's network by itself, so each has the whole bandwidth): the first visit, timed from
// the navigation to
//   - the page ready: its ready mark (the home view usable; start-up waits until the worker
//     controls the page, so until it has kept what it keeps on installing);
//   - the editor ready: a folder opened at once after that, until index.html shows in the
//     editor;
//   - every file kept: the worker's answer that the editor's files are kept too (a build
//     whose worker keeps everything on installing has kept them at the page's ready mark);
// with the bytes the server sent meanwhile; then, in the same context, a start with the
// network there and a start with the network cut (the context offline), each timed to the
// ready mark; and, offline, a folder opened until index.html shows in the editor (every file
// of the editor answered by the worker, each checked against its hash).
import { readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fillOpfsFolder, pageDir, startPageServer, usePickerFolder } from '../../tests/e2e/browser-harness.js';
import { clickThroughFolderModal } from '../../tests/e2e/folder-modal.js';

const { chromium } = createRequire(new URL('../../tests/e2e/package.json', import.meta.url))('playwright-core');

const runs = Number(process.env.RUNS || 3);
const MB = 1024 * 1024;
const WAIT_MS = 300000;

const throttle = (() => {
  const setting = process.env.THROTTLE ?? '10,20';
  if (setting === 'off') return null;
  const [mbits, latency] = setting.split(',').map(Number);
  const bytesPerSecond = (mbits * 1e6) / 8;
  return { mbits, conditions: { offline: false, latency, downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond } };
})();

const builds = [
  ...(process.env.BASELINE_PAGE_DIR ? [{ name: 'baseline', dir: resolve(process.env.BASELINE_PAGE_DIR) }] : []),
  { name: 'this build', dir: pageDir },
];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function keptLists(dir) {
  const worker = readFileSync(join(dir, 'sw.js'), 'utf8');
  const list = (name) => {
    const listed = new RegExp(`const ${name} = (\\{.*\\});`).exec(worker);
    return listed ? Object.keys(JSON.parse(listed[1])) : null;
  };
  const page = list('APP_SHELL_FILES');
  if (!page) throw new Error(`${dir}/sw.js lists no files to keep`);
  return { page, editor: list('EDITOR_FILES') };
}

// DevTools emulates the network per target: each page's is set before it navigates, each
// service worker's as soon as its script runs (set earlier, before the worker has started, it
// has no effect; measured), before its install event fetches anything. -> { page(page),
// detach() }.
async function emulateConnection(browser) {
  if (!throttle) return { page: async () => {}, detach: async () => {} };
  const cdp = await browser.newBrowserCDPSession();
  let id = 0;
  const send = (sessionId, method, params = {}) =>
    cdp.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id: ++id, method, params }) });
  cdp.on('Target.targetCreated', async ({ targetInfo }) => {
    if (targetInfo.type !== 'service_worker') return;
    const { sessionId } = await cdp.send('Target.attachToTarget', { targetId: targetInfo.targetId, flatten: false });
    await send(sessionId, 'Runtime.enable');
  });
  cdp.on('Target.receivedMessageFromTarget', ({ sessionId, message }) => {
    if (JSON.parse(message).method !== 'Runtime.executionContextCreated') return;
    send(sessionId, 'Network.enable').catch(() => {});
    send(sessionId, 'Network.emulateNetworkConditions', throttle.conditions).catch(() => {});
  });
  await cdp.send('Target.setDiscoverTargets', { discover: true });
  return {
    page: async (page) =>
      (await page.context().newCDPSession(page)).send('Network.emulateNetworkConditions', throttle.conditions),
    detach: () => cdp.detach().catch(() => {}),
  };
}

const readyMark = 'html[data-page-ready="true"]';

async function timedStart(context, url, connection) {
  const page = await context.newPage();
  page.on('dialog', (dialog) => dialog.accept());
  await connection.page(page);
  const start = performance.now();
  await page.goto(url);
  await page.waitForSelector(readyMark, { state: 'attached', timeout: WAIT_MS });
  return { ms: performance.now() - start, page };
}

// Asks the worker to keep the editor's files (joining a keeping under way) -> when it says they
// are, or null when its build keeps no files after installing (it never answers).
function whenEditorFilesKept(page, start, hasEditorStage) {
  if (!hasEditorStage) return Promise.resolve(null);
  return page
    .evaluate(
      () =>
        new Promise((resolve) => {
          const channel = new MessageChannel();
          channel.port1.onmessage = (event) => resolve(event.data.kept);
          navigator.serviceWorker.controller.postMessage({ type: 'KEEP_EDITOR_FILES' }, [channel.port2]);
        }),
    )
    .then((kept) => {
      if (!kept) throw new Error("the worker could not keep the editor's files");
      return performance.now() - start;
    });
}

async function openFolderToEditor(page, name) {
  await fillOpfsFolder(page, name, { 'index.html': '<p>hi</p>' });
  await usePickerFolder(page, name);
  await clickThroughFolderModal((selector) => page.click(selector));
  await page.waitForFunction(
    () => decodeURIComponent(window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path ?? '') === '/index.html',
    null,
    { timeout: WAIT_MS },
  );
}

async function oneRun(browser, build) {
  const server = await startPageServer(build.dir, { base: '/tolami/' });
  const context = await browser.newContext();
  const connection = await emulateConnection(browser);
  try {
    const url = `${server.url}/`;
    const { ms: readyMs, page } = await timedStart(context, url, connection);
    const start = performance.now() - readyMs;
    const readyBytes = server.served.bytes;
    if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null))) {
      throw new Error('the page started without its worker');
    }
    const kept = whenEditorFilesKept(page, start, build.kept.editor !== null);
    await openFolderToEditor(page, 'first');
    const editorMs = performance.now() - start;
    const keptMs = (await kept) ?? readyMs;
    const firstBytes = server.served.bytes;
    const firstRequests = server.served.requests.length;
    await page.close();

    const online = await timedStart(context, url, connection);
    await online.page.close();
    await context.setOffline(true);
    const offline = await timedStart(context, url, connection);
    const offlineEditorStart = performance.now();
    await openFolderToEditor(offline.page, 'offline');
    const offlineEditorMs = performance.now() - offlineEditorStart;
    return { readyMs, readyBytes, editorMs, keptMs, firstBytes, firstRequests, onlineMs: online.ms, offlineMs: offline.ms, offlineEditorMs };
  } finally {
    await connection.detach();
    await context.close();
    await server.close();
  }
}

const sizeOf = (dir, files) => files.reduce((sum, file) => sum + statSync(join(dir, file)).size, 0);
const gzipOf = (dir, files) => files.reduce((sum, file) => sum + gzipSync(readFileSync(join(dir, file))).length, 0);
const mb = (bytes) => `${(bytes / MB).toFixed(2)} MB`;

console.log(throttle ? `connection: ${throttle.mbits} Mbit/s down and up, ${throttle.conditions.latency} ms latency (DevTools emulation)` : 'connection: the loopback, not throttled');
for (const build of builds) {
  build.kept = keptLists(build.dir);
  build.results = [];
  const all = [...build.kept.page, ...(build.kept.editor ?? [])];
  console.log(`${build.name}: ${build.dir}`);
  console.log(`  kept by the service worker: ${all.length} files, ${mb(sizeOf(build.dir, all))} (gzip ${mb(gzipOf(build.dir, all))})`);
  if (build.kept.editor) {
    console.log(`    on installing: ${build.kept.page.length} files, ${mb(sizeOf(build.dir, build.kept.page))}; the editor's after: ${build.kept.editor.length} files, ${mb(sizeOf(build.dir, build.kept.editor))}`);
  }
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  for (let run = 1; run <= runs; run += 1) {
    for (const build of builds) {
      const result = await oneRun(browser, build);
      build.results.push(result);
      console.log(
        `run ${run}, ${build.name}: first visit ready ${result.readyMs.toFixed(0)} ms (${mb(result.readyBytes)} asked for), editor ${result.editorMs.toFixed(0)} ms, ` +
          `all kept ${result.keptMs.toFixed(0)} ms, ${mb(result.firstBytes)} in ${result.firstRequests} requests; ` +
          `start online ${result.onlineMs.toFixed(0)} ms, offline ${result.offlineMs.toFixed(0)} ms; offline, a folder to the editor ${result.offlineEditorMs.toFixed(0)} ms`,
      );
    }
  }
} finally {
  await browser.close();
}

console.log(`median of ${runs} runs:`);
const rows = [
  ['first visit to the page ready (home view usable)', 'readyMs'],
  ['first visit, a folder opened at once, to the editor ready', 'editorMs'],
  ['first visit to every file kept', 'keptMs'],
  ['start to the page ready, online', 'onlineMs'],
  ['start to the page ready, offline', 'offlineMs'],
  ['offline, a folder opened to index.html in the editor', 'offlineEditorMs'],
];
const width = Math.max(...rows.map(([label]) => label.length));
console.log(`  ${''.padEnd(width)}  ${builds.map((build) => build.name.padStart(12)).join('')}`);
for (const [label, key] of rows) {
  const cells = builds.map((build) => `${median(build.results.map((result) => result[key])).toFixed(0)} ms`.padStart(12));
  console.log(`  ${label.padEnd(width)}  ${cells.join('')}`);
}
const transfer = builds.map((build) => mb(median(build.results.map((result) => result.firstBytes))).padStart(12));
console.log(`  ${'first visit transfer (no compression)'.padEnd(width)}  ${transfer.join('')}`);
