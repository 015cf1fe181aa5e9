// The page as an installed app, in Chromium (needs a page build; no display):
//   bench/page/offline-start.sh        (or: node bench/page/offline-start.mjs)
// Env: TOLAMI_PAGE_DIR (default build-test/page), RUNS (default 5).
//
// Kept: the files the service worker keeps (its APP_SHELL_FILES), their size as they lie in
// the build and gzip-compressed (what a host that compresses sends). Each run, in a fresh
// browser profile with the page served from a folder (/tolami/) by a local server that does
// not compress: the first visit, timed from the navigation to the page's ready mark (start-up
// waits until the worker controls the page, so until it has kept every file), with the bytes
// the server sent meanwhile; then, in the same profile, a start with the network there and a
// start with the network cut (the context offline), each timed the same way; and, offline, a
// folder opened until index.html shows in the editor (every file of the editor answered by the
// worker, each checked against its hash).
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchBrowser, pageDir, startPageServer } from '../../tests/e2e/browser-harness.js';
import { openProjectFolder } from '../../tests/e2e/editor-steps.js';

const runs = Number(process.env.RUNS || 5);
const MB = 1024 * 1024;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function keptFiles() {
  const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8');
  const listed = /const APP_SHELL_FILES = (\{.*\});/.exec(worker);
  if (!listed) throw new Error(`${pageDir}/sw.js lists no files to keep`);
  return Object.keys(JSON.parse(listed[1]));
}

async function timedStart(context, url, { keepOpen = false } = {}) {
  const page = await context.newPage();
  const start = performance.now();
  await page.goto(url);
  await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached', timeout: 120000 });
  const ms = performance.now() - start;
  const controlled = await page.evaluate(() => navigator.serviceWorker.controller !== null);
  if (!controlled) throw new Error('the page started without its worker');
  if (keepOpen) return { ms, page };
  await page.close();
  return ms;
}

async function timedEditorOpening(page) {
  page.on('dialog', (dialog) => dialog.accept());
  const start = performance.now();
  await openProjectFolder({ page }, 'bench', { 'index.html': '<p>hi</p>' });
  return performance.now() - start;
}

async function oneRun() {
  const server = await startPageServer(pageDir, { base: '/tolami/' });
  const browser = await launchBrowser();
  try {
    const url = `${server.url}/`;
    const firstMs = await timedStart(browser.context, url);
    const firstBytes = server.served.bytes;
    const firstRequests = server.served.requests.length;
    const onlineMs = await timedStart(browser.context, url);
    await browser.context.setOffline(true);
    const offline = await timedStart(browser.context, url, { keepOpen: true });
    const editorMs = await timedEditorOpening(offline.page);
    return { firstMs, firstBytes, firstRequests, onlineMs, offlineMs: offline.ms, editorMs };
  } finally {
    await browser.close();
    await server.close();
  }
}

const kept = keptFiles();
const keptBytes = kept.reduce((sum, file) => sum + statSync(join(pageDir, file)).size, 0);
const keptGzip = kept.reduce((sum, file) => sum + gzipSync(readFileSync(join(pageDir, file))).length, 0);
console.log(`page build: ${pageDir}`);
console.log(`kept by the service worker: ${kept.length} files, ${(keptBytes / MB).toFixed(2)} MB (gzip ${(keptGzip / MB).toFixed(2)} MB)`);

const results = [];
for (let run = 1; run <= runs; run += 1) {
  const result = await oneRun();
  results.push(result);
  console.log(
    `run ${run}: first visit ${result.firstMs.toFixed(0)} ms, ${(result.firstBytes / MB).toFixed(2)} MB in ${result.firstRequests} requests; ` +
      `start online ${result.onlineMs.toFixed(0)} ms, offline ${result.offlineMs.toFixed(0)} ms; ` +
      `offline, a folder to the editor ${result.editorMs.toFixed(0)} ms`,
  );
}
const pick = (key) => median(results.map((result) => result[key]));
console.log(`median of ${runs} runs:`);
console.log(`  first visit to a ready page:  ${pick('firstMs').toFixed(0)} ms, transfer ${(pick('firstBytes') / MB).toFixed(2)} MB (no compression)`);
console.log(`  start to a ready page online: ${pick('onlineMs').toFixed(0)} ms`);
console.log(`  start to a ready page offline: ${pick('offlineMs').toFixed(0)} ms`);
console.log(`  offline, a folder opened to index.html in the editor: ${pick('editorMs').toFixed(0)} ms`);
