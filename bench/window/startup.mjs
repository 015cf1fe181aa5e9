// Start-up benchmark of the desktop window (needs test builds and a display):
//   bench/window/startup.sh      (ON_SCREEN=1 on a machine's own display)
// Env: TOLAMI_BUILD_DIR (default build-test), BASELINE_BUILD_DIR (one or more other test
// builds, separated by ':', measured alternating with it in the same run), RUNS (default 10),
// PEER=0 leaves out WebKitGTK's MiniBrowser.
//
// Cold start: from the process's start (its start time in /proc) to the end of the page's
// DOMContentLoaded, i.e. once the page's module script has run and its handlers are attached,
// taken from the page's own navigation timing. Every run gets a fresh data folder. Memory: the
// proportional set size (PSS) of the whole process tree (app, web, network and GPU processes)
// once the page has loaded and settled for a second.
//
// Builds are measured in turns within each run, the first of the turn rotating, so that a
// machine busy with other work slows each build alike; the table gives each build's median,
// its ratio to the build under test's, and the median of the runs' own ratios (a run's builds
// started seconds apart, under the same load).
//
// Where the time goes: the host's and its web extension's GLib debug lines carry the time
// they were written (a build logs what its code has: an older build may lack a line), the
// page process's start comes from /proc, and the page's navigation timing gives the rest:
// navigation start, the start page received, parsed, its module script run (DOMContentLoaded
// starts), and the DOMContentLoaded handlers done.
//
// Peer, measured in the same run: WebKitGTK's MiniBrowser showing the same page build from a
// loopback HTTP server. It cannot load a page before WebDriver's session exists, so its time
// also holds the session set-up and one navigation; the app loads its page by itself.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { basename, extname, join, normalize, resolve } from 'node:path';

import { median } from './generated-project.mjs';
import { treePss } from './process-memory.mjs';
import { buildDir, launchApp, pageDir, pageEval, processTree, waitForPageSignal } from '../../tests/e2e/desktop-harness.js';

const runs = Number(process.env.RUNS || 10);
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const targets = { startMs: 700, pssMb: 300 };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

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

// Runs in the page: its navigation timing as wall-clock times once DOMContentLoaded is over.
const pageTimes = () => {
  const [navigation] = performance.getEntriesByType('navigation');
  if (!navigation || !(navigation.domContentLoadedEventEnd > 0)) return false;
  const at = (offset) => performance.timeOrigin + offset;
  return {
    navigationStart: performance.timeOrigin,
    responseEnd: at(navigation.responseEnd),
    domInteractive: at(navigation.domInteractive),
    domContentLoadedStart: at(navigation.domContentLoadedEventStart),
    domContentLoadedEnd: at(navigation.domContentLoadedEventEnd),
  };
};

// The moments of a start-up, in order; `from` says where each one's time comes from.
const marks = [
  { key: 'hostMain', name: 'host main()', from: /the host starts/ },
  { key: 'appStartup', name: 'application start-up (web context)', from: /web extensions from / },
  { key: 'windowLoads', name: 'main window asks for its page', from: /the main window loads its start page/ },
  { key: 'webProcess', name: 'web process started (/proc)' },
  { key: 'extension', name: 'web extension loaded', from: /the bundle web extension is loaded/ },
  { key: 'navigationStart', name: 'navigation start' },
  { key: 'responseEnd', name: 'index.html received (responseEnd)' },
  { key: 'domInteractive', name: 'parsed (domInteractive)' },
  { key: 'domContentLoadedStart', name: 'module script run (DCL start)' },
  { key: 'domContentLoadedEnd', name: 'DCL handlers done (DCL end)' },
];

// GLib's debug lines: "(program:pid): tolami-DEBUG: HH:MM:SS.mmm: text", in local time.
function debugLineTimes(output, startedAt) {
  const times = {};
  for (const line of output.split('\n')) {
    const found = /tolami-DEBUG: (\d\d):(\d\d):(\d\d)\.(\d\d\d): (.*)$/.exec(line);
    if (!found) continue;
    const [, hours, minutes, seconds, ms, text] = found;
    const mark = marks.find(({ from }) => from && from.test(text));
    if (!mark || mark.key in times) continue;
    const day = new Date(startedAt);
    day.setHours(Number(hours), Number(minutes), Number(seconds), Number(ms));
    let at = day.getTime();
    if (at < startedAt - 12 * 3600e3) at += 24 * 3600e3; // past midnight
    times[mark.key] = at;
  }
  return times;
}

function firstWebProcessStart(pid) {
  const starts = processTree(pid)
    .filter(({ name }) => name === 'WebKitWebProces')
    .map((member) => processStartMs(member.pid));
  return starts.length ? Math.min(...starts) : undefined;
}

// A test build's name in the table: the commit its source folder is at, "+changes" when the
// folder differs from it.
function describeBuild(dir) {
  const cache = readFileSync(join(dir, 'CMakeCache.txt'), 'utf8');
  const source = /^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$/m.exec(cache)?.[1];
  try {
    const git = (...args) => execFileSync('git', ['-C', source, ...args], { encoding: 'utf8' }).trim();
    const changed = git('status', '--porcelain', '--untracked-files=no') !== '';
    return `${git('rev-parse', '--short', 'HEAD')}${changed ? '+changes' : ''}`;
  } catch {
    return basename(dir);
  }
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

// One cold start of a contender -> { startMs, pssMb, at: { mark key: ms since the process
// started } }.
async function measureOnce(contender) {
  const app = await contender.launch();
  try {
    const startedAt = processStartMs(app.pid);
    const page = await waitForPageSignal(app.session, pageTimes, { timeout: 30000 });
    const webProcess = firstWebProcessStart(app.pid);
    await sleep(1000);
    const pssMb = treePss(app.pid).total;
    const times = { ...debugLineTimes(app.output(), startedAt), ...page };
    if (webProcess !== undefined) times.webProcess = webProcess;
    const at = Object.fromEntries(Object.entries(times).map(([key, time]) => [key, time - startedAt]));
    return { startMs: page.domContentLoadedEnd - startedAt, pssMb, at };
  } finally {
    await app.quit();
  }
}

const builds = [buildDir, ...(process.env.BASELINE_BUILD_DIR || '').split(':').filter(Boolean).map((dir) => resolve(dir))];
const contenders = builds.map((dir, index) => {
  const binary = join(dir, 'native', 'tolami-school-launcher');
  if (!existsSync(binary)) throw new Error(`no test build at ${dir} (${binary} is missing)`);
  return {
    name: `${describeBuild(dir)}${index === 0 ? ' (this build)' : ''}`,
    launch: () => launchApp({ binary, waitForPage: false, env: { G_MESSAGES_DEBUG: 'tolami' } }),
    results: [],
  };
});

let server = null;
if (process.env.PEER !== '0' && existsSync(miniBrowser)) {
  server = await servePage();
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  contenders.push({
    name: 'peer: MiniBrowser, loopback HTTP',
    peer: true,
    launch: async () => {
      const peer = await launchApp({ binary: miniBrowser, args: ['--automation'], waitForPage: false });
      await peer.session.navigateTo(url);
      await pageEval(peer.session, () => document.readyState);
      return peer;
    },
    results: [],
  });
}

const loadBefore = loadavg()[0];
for (let run = 0; run < runs; run++) {
  for (let turn = 0; turn < contenders.length; turn++) {
    const contender = contenders[(run + turn) % contenders.length];
    contender.results.push(await measureOnce(contender));
  }
}
server?.close();

const summaries = contenders.map((contender) => {
  const figures = contender.results;
  const at = {};
  for (const { key } of marks) {
    const values = figures.map((result) => result.at[key]).filter((value) => value !== undefined);
    if (values.length === figures.length) at[key] = median(values);
  }
  return {
    ...contender,
    startMs: median(figures.map((result) => result.startMs)),
    pssMb: median(figures.map((result) => result.pssMb)),
    all: figures.map((result) => Math.round(result.startMs)),
    at,
  };
});

const [self] = summaries;
const builtOnes = summaries.filter((summary) => !summary.peer);
const nameWidth = Math.max(...summaries.map((summary) => summary.name.length), 30) + 2;
const load = `load average ${loadBefore.toFixed(1)} before, ${loadavg()[0].toFixed(1)} after`;
console.log(`Window start-up to DOMContentLoaded, ${runs} runs alternating (${load})`);
// Each run's builds started one after the other, so a run's ratio sees the same load.
const pairedRatio = (summary) => median(summary.all.map((ms, run) => ms / self.all[run]));
console.log(`${'build'.padEnd(nameWidth)}  median     PSS  ×this  ×this paired   runs (ms)`);
for (const summary of summaries) {
  console.log(
    `${summary.name.padEnd(nameWidth)}${summary.startMs.toFixed(0).padStart(5)} ms` +
      `${summary.pssMb.toFixed(0).padStart(5)} MB` +
      `${(summary.startMs / self.startMs).toFixed(2).padStart(7)}` +
      `${pairedRatio(summary).toFixed(2).padStart(14)}   ${summary.all.join(', ')}`,
  );
}
const slowerThanOthers = builtOnes.slice(1).filter((other) => self.startMs > other.startMs);
console.log(
  `targets: start ≤ ${targets.startMs} ms ${self.startMs <= targets.startMs ? 'met' : 'MISSED'}` +
    `; PSS ≤ ${targets.pssMb} MB ${self.pssMb <= targets.pssMb ? 'met' : 'MISSED'}` +
    (builtOnes.length > 1
      ? `; no slower than the other builds ${slowerThanOthers.length ? `MISSED (${slowerThanOthers.map((other) => other.name).join(', ')})` : 'met'}`
      : ''),
);

console.log('\nWhere the time goes: medians in ms since the process started (step: from the row above)');
const cell = (value) => (value === undefined ? '–' : value.toFixed(0)).padStart(6);
console.log(`${'moment'.padEnd(36)}${builtOnes.map((summary) => `${summary.name.slice(0, 20).padStart(20)}      `).join('')}`);
console.log(`${''.padEnd(36)}${builtOnes.map(() => `${'at'.padStart(14)}  ${'step'.padStart(8)}  `).join('')}`);
for (const [index, mark] of marks.entries()) {
  const columns = builtOnes.map((summary) => {
    const value = summary.at[mark.key];
    const previous = marks.slice(0, index).map(({ key }) => summary.at[key]).filter((time) => time !== undefined).at(-1) ?? 0;
    return `${cell(value).padStart(14)}  ${cell(value === undefined ? undefined : value - previous).padStart(8)}  `;
  });
  console.log(`${mark.name.padEnd(36)}${columns.join('')}`);
}
