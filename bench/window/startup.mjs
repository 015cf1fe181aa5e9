// Start-up benchmark of the desktop window (needs the test build and a display):
//   bench/window/startup.sh      (ON_SCREEN=1 on a machine's own display)
// Env: TOLAMI_BUILD_DIR (default build-test), RUNS (default 10).
//
// Cold start: from the process's start (its start time in /proc) to the end of the page's
// DOMContentLoaded, i.e. once the page's module script has run and its handlers are attached,
// taken from the page's own navigation timing. Every run gets a fresh data folder. Memory: the
// proportional set size (PSS) of the whole process tree (app, web, network and GPU processes)
// once the page has loaded and settled for a second.
//
// Peer, measured in the same run: WebKitGTK's MiniBrowser showing the same page build from a
// loopback HTTP server. It cannot load a page before WebDriver's session exists, so its time
// also holds the session set-up and one navigation; the app loads its page by itself.
import { createServer } from 'node:http';
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';

import { treePss } from './process-memory.mjs';
import { launchApp, pageDir, pageEval, waitForPageSignal } from '../../tests/e2e/desktop-harness.js';

const runs = Number(process.env.RUNS || 10);
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const targets = { startMs: 1000, pssMb: 300 };

const clockTicks = 100; // USER_HZ on Linux

// The start as wall-clock time, from its age: /proc's boot time has whole seconds only.
function processStartMs(pid) {
  const now = Date.now();
  const uptimeMs = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startedAfterBootMs = (Number(fields[19]) * 1000) / clockTicks; // field 22: starttime
  return now - (uptimeMs - startedAfterBootMs);
}

const pageLoadedAt = () => {
  const [navigation] = performance.getEntriesByType('navigation');
  return navigation && navigation.domContentLoadedEventEnd > 0
    ? performance.timeOrigin + navigation.domContentLoadedEventEnd
    : false;
};

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function servePage() {
  const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json' };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(pageDir, path);
    if (!file.startsWith(pageDir) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': contentTypes[extname(file)] || 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

async function measure(launch) {
  const startMs = [];
  const pssMb = [];
  for (let run = 0; run < runs; run++) {
    const app = await launch();
    try {
      const loadedAt = await waitForPageSignal(app.session, pageLoadedAt, { timeout: 30000 });
      startMs.push(loadedAt - processStartMs(app.pid));
      await new Promise((done) => setTimeout(done, 1000));
      pssMb.push(treePss(app.pid).total);
    } finally {
      await app.quit();
    }
  }
  return { startMs: median(startMs), pssMb: median(pssMb), all: startMs.map(Math.round) };
}

const appFigures = await measure(() => launchApp({ waitForPage: false }));

let peerFigures = null;
if (existsSync(miniBrowser)) {
  const server = await servePage();
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  peerFigures = await measure(async () => {
    const peer = await launchApp({ binary: miniBrowser, args: ['--automation'], waitForPage: false });
    await peer.session.navigateTo(url);
    await pageEval(peer.session, () => document.readyState);
    return peer;
  });
  server.close();
}

const line = (name, figures) =>
  `${name.padEnd(34)} start ${figures.startMs.toFixed(0).padStart(5)} ms (median of ${runs}: ${figures.all.join(', ')})` +
  `   PSS ${figures.pssMb.toFixed(0).padStart(4)} MB`;
console.log(line('app (tolami://app, cold)', appFigures));
if (peerFigures) {
  console.log(line('peer (MiniBrowser, loopback HTTP)', peerFigures));
  console.log(
    `ratio app/peer                     start ${(appFigures.startMs / peerFigures.startMs).toFixed(2)}` +
      `            PSS ${(appFigures.pssMb / peerFigures.pssMb).toFixed(2)}`,
  );
}
console.log(
  `targets                            start ≤ ${targets.startMs} ms: ${appFigures.startMs <= targets.startMs ? 'met' : 'MISSED'}` +
    `   PSS ≤ ${targets.pssMb} MB: ${appFigures.pssMb <= targets.pssMb ? 'met' : 'MISSED'}`,
);
