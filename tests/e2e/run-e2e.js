// Runs the end-to-end files in two lanes side by side, each a `node --test` with its own
// number of workers: the browser lane (files that drive Chromium) and the window lane (files
// that start the real window, which weigh more: a WebKit window with its page and network
// processes). A file of both roads (roads.js) runs in both lanes, each lane its own road
// (TOLAMI_E2E_ROADS). Every test process of the window lane gets an X server of its own
// (desktop-harness.js, TOLAMI_E2E_OWN_DISPLAY), so windows of two files never meet.
//
//   node run-e2e.js [FILE...]     every *.test.js here, or the files named
//   TOLAMI_E2E_BROWSER_JOBS, TOLAMI_E2E_WINDOW_JOBS
//                                 workers per lane; default from the cores this process may use
//                                 (taskset counts): browser max(2, cores), window
//                                 max(1, cores / 2), at most 6 and 4.
//   TOLAMI_E2E_LANES              'parallel' (the default) or 'serial': the lanes one after
//                                 the other, for telling a test's own fault from the load of
//                                 the other lane.

import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const cores = availableParallelism();
const jobs = (name, fallback) => Math.max(1, Number(process.env[name]) || fallback);
const browserJobs = jobs('TOLAMI_E2E_BROWSER_JOBS', Math.min(6, Math.max(2, cores)));
const windowJobs = jobs('TOLAMI_E2E_WINDOW_JOBS', Math.min(4, Math.max(1, Math.floor(cores / 2))));

// Whether a file reaches a module (by its name) through its static local imports.
function reaches(file, name, seen = new Set()) {
  if (basename(file) === name) return true;
  if (seen.has(file)) return false;
  seen.add(file);
  const text = readFileSync(file, 'utf8');
  const locals = [...text.matchAll(/from\s+'(\.\/[^']+\.js)'/g)].map((match) => resolve(dirname(file), match[1]));
  return locals.some((local) => reaches(local, name, seen));
}
const bothRoads = (file) => reaches(file, 'roads.js');
const drivesWindow = (file) => !bothRoads(file) && reaches(file, 'desktop-harness.js');

const named = process.argv.slice(2).map((file) => resolve(file));
const files = named.length > 0 ? named : readdirSync(here).filter((name) => name.endsWith('.test.js')).sort().map((name) => join(here, name));
const lanes = [
  { name: 'window', jobs: windowJobs, files: [...files.filter(drivesWindow), ...files.filter(bothRoads)] },
  { name: 'browser', jobs: browserJobs, files: files.filter((file) => !drivesWindow(file)) },
].filter((lane) => lane.files.length > 0);

function runLane({ name, jobs: workers, files: laneFiles }) {
  const started = Date.now();
  const child = spawn(
    process.execPath,
    ['--test', `--test-concurrency=${workers}`, '--test-reporter=spec', ...laneFiles],
    {
      cwd: here,
      env: { ...process.env, TOLAMI_E2E_OWN_DISPLAY: '1', TOLAMI_E2E_ROADS: name },
      stdio: ['ignore', 'pipe', 'pipe'],
    },
  );
  for (const stream of [child.stdout, child.stderr]) {
    let rest = '';
    stream.on('data', (chunk) => {
      const lines = (rest + chunk).split('\n');
      rest = lines.pop();
      for (const line of lines) process.stdout.write(`[${name}] ${line}\n`);
    });
    stream.on('end', () => rest && process.stdout.write(`[${name}] ${rest}\n`));
  }
  return new Promise((done) =>
    child.once('exit', (code, signal) => {
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      done({ name, ok: code === 0, summary: `${name} lane: ${laneFiles.length} files, ${workers} workers, ${seconds} s, ${code === 0 ? 'passed' : `failed (${signal ?? code})`}` });
    }),
  );
}

const serial = process.env.TOLAMI_E2E_LANES === 'serial';
const results = [];
if (serial) for (const lane of lanes) results.push(await runLane(lane));
else results.push(...(await Promise.all(lanes.map(runLane))));
for (const { summary } of results) console.log(summary);
process.exit(results.every(({ ok }) => ok) ? 0 : 1);
