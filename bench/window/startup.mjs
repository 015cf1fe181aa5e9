// Start-up benchmark of the desktop window (needs the test build and a display):
//   bench/window/startup.sh      (ON_SCREEN=1 on a machine's own display)
// Env: TOLAMI_BUILD_DIR (default build-test), RUNS (default 10), OTHER_BUILD (another test
// build's folder, e.g. one of an older commit: its window is started in turns with this one,
// and its figures printed beside).
//
// Cold start: from the process's start (its start time in /proc) to the end of the page's
// DOMContentLoaded, i.e. once the page's module script has run and its handlers are attached,
// taken from the page's own navigation timing. Every run gets a fresh data folder. Memory: the
// proportional set size (PSS) of the whole process tree (app, web, network and GPU processes)
// once the page has loaded and settled for a second.
//
// Where the app's time goes (medians): the host up to starting its web process (the process's
// start time), the web process up to the page's navigation start (the page's timeOrigin), the
// page's HTML served, parsed (domInteractive), the module scripts fetched and run
// (DOMContentLoaded starts), and the DOMContentLoaded handlers.
//
// Peer, measured in the same run: WebKitGTK's MiniBrowser showing the same page build from a
// loopback HTTP server. It cannot load a page before WebDriver's session exists, so its time
// also holds the session set-up and one navigation; the app loads its page by itself.
import { createServer } from 'node:http';
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

import { treePss } from './process-memory.mjs';
import { launchApp, pageDir, pageEval, waitForPageSignal, webProcessOf } from '../../tests/e2e/desktop-harness.js';

const runs = Number(process.env.RUNS || 10);
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const targets = { startMs: 700, pssMb: 300 };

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

// The page's side of the start, in ms from its navigation start.
const pagePhases = () => {
  const [navigation] = performance.getEntriesByType('navigation');
  return {
    timeOrigin: performance.timeOrigin,
    served: navigation.responseEnd,
    parsed: navigation.domInteractive,
    scriptsRun: navigation.domContentLoadedEventStart,
    loaded: navigation.domContentLoadedEventEnd,
  };
};

// -> the named phases' lengths in ms, from the process's start to the end of DOMContentLoaded.
function phasesOf(processStart, webProcessStart, page) {
  return {
    'host to web process': webProcessStart - processStart,
    'web process to navigation': page.timeOrigin - webProcessStart,
    'HTML served': page.served,
    'HTML parsed': page.parsed - page.served,
    'module scripts fetched and run': page.scriptsRun - page.parsed,
    'DOMContentLoaded handlers': page.loaded - page.scriptsRun,
  };
}

// Starts each of `launchers` RUNS times, taking turns. -> per launcher { startMs, pssMb, all, phases }.
async function measure(...launchers) {
  const results = launchers.map(() => ({ startMs: [], pssMb: [], phases: [] }));
  for (let run = 0; run < runs; run++) {
    for (const [index, { launch, breakdown }] of launchers.entries()) {
      const app = await launch();
      const figures = results[index];
      try {
        const loadedAt = await waitForPageSignal(app.session, pageLoadedAt, { timeout: 30000 });
        const processStart = processStartMs(app.pid);
        figures.startMs.push(loadedAt - processStart);
        if (breakdown) {
          const page = await pageEval(app.session, pagePhases);
          figures.phases.push(phasesOf(processStart, processStartMs(webProcessOf(app)), page));
        }
        await new Promise((done) => setTimeout(done, 1000));
        figures.pssMb.push(treePss(app.pid).total);
      } finally {
        await app.quit();
      }
    }
  }
  return results.map(({ startMs, pssMb, phases }) => ({
    startMs: median(startMs),
    pssMb: median(pssMb),
    all: startMs.map(Math.round),
    phases: phases.length === 0 ? null : Object.fromEntries(Object.keys(phases[0]).map((name) => [name, median(phases.map((each) => each[name]))])),
  }));
}

const otherBuild = process.env.OTHER_BUILD;
const appLaunchers = [{ launch: () => launchApp({ waitForPage: false }), breakdown: true }];
if (otherBuild) {
  const binary = join(otherBuild, 'native/tolami-school-launcher');
  // An older build may paint through GL, whose shader cache is still being written as the
  // window ends: its data folder is removed with retries, after the harness has quit.
  const launch = async () => {
    const dataHome = mkdtempSync(join(tmpdir(), 'tolami-startup-'));
    const app = await launchApp({ binary, dataHome, waitForPage: false });
    const quit = app.quit;
    app.quit = async () => {
      await quit();
      rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    };
    return app;
  };
  appLaunchers.push({ launch, breakdown: true });
}
const [appFigures, otherFigures] = await measure(...appLaunchers);

let peerFigures = null;
if (existsSync(miniBrowser)) {
  const server = await servePage();
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  [peerFigures] = await measure({
    launch: async () => {
      const peer = await launchApp({ binary: miniBrowser, args: ['--automation'], waitForPage: false });
      await peer.session.navigateTo(url);
      await pageEval(peer.session, () => document.readyState);
      return peer;
    },
  });
  server.close();
}

const line = (name, figures) =>
  `${name.padEnd(34)} start ${figures.startMs.toFixed(0).padStart(5)} ms (median of ${runs}: ${figures.all.join(', ')})` +
  `   PSS ${figures.pssMb.toFixed(0).padStart(4)} MB`;
console.log(line('app (tolami://app, cold)', appFigures));
if (otherFigures) {
  console.log(line('other build (OTHER_BUILD, cold)', otherFigures));
  console.log(`ratio app/other build              start ${(appFigures.startMs / otherFigures.startMs).toFixed(2)}`);
}
if (peerFigures) {
  console.log(line('peer (MiniBrowser, loopback HTTP)', peerFigures));
  console.log(
    `ratio app/peer                     start ${(appFigures.startMs / peerFigures.startMs).toFixed(2)}` +
      `            PSS ${(appFigures.pssMb / peerFigures.pssMb).toFixed(2)}`,
  );
}
console.log(`\nwhere the start goes (medians, ms)  ${'app'.padStart(6)}${otherFigures ? 'other build'.padStart(13) : ''}`);
for (const [name, ms] of Object.entries(appFigures.phases)) {
  console.log(`  ${name.padEnd(33)} ${ms.toFixed(0).padStart(6)}${otherFigures ? otherFigures.phases[name].toFixed(0).padStart(13) : ''}`);
}
console.log(
  `targets                            start ≤ ${targets.startMs} ms: ${appFigures.startMs <= targets.startMs ? 'met' : 'MISSED'}` +
    `   PSS ≤ ${targets.pssMb} MB: ${appFigures.pssMb <= targets.pssMb ? 'met' : 'MISSED'}`,
);
