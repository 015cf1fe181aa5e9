// Pupils' loop shapes for the loop guard's benchmark, and what runs them in a page.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { guardLoops } from '../../web/src/base/loop-guard.js';
import { median } from '../window/generated-project.mjs';

// Loops as pupils write them; each defines run(n) and returns a number, so no work is dropped.
export const shapes = {
  'sum in a function': [2e7, `function run(n) { let s = 0; for (let i = 0; i < n; i++) { s += i; } return s; }`],
  'while with a counter': [2e7, `function run(n) { let i = 0, hits = 0; while (i < n) { if (i % 3 === 0) hits++; i++; } return hits; }`],
  'array fill and read': [2e7, `function run(n) { const a = []; for (let i = 0; i < 1000; i++) a.push(i); let s = 0; for (let k = 0; k < n / 1000; k++) for (const v of a) s += v; return s; }`],
  // Past the light count (4,080 turns) the clock reading is reached inside the for…of.
  'for…of over 5,000 numbers': [2e7, `const a = []; for (let i = 0; i < 5000; i++) a.push(i); function run(n) { let s = 0; for (let k = 0; k < n / 5000; k++) for (const v of a) s += v; return s; }`],
  'top-level globals': [2e7, `var s = 0; function run(n) { s = 0; for (var i = 0; i < n; i++) s += i & 7; return s; }`],
  'sprite collisions (nested for…of)': [20, `
    const sprites = [];
    for (let i = 0; i < 300; i++) sprites.push({ x: (i * 37) % 800, y: (i * 53) % 600, w: 20, h: 20 });
    function run(frames) {
      let hits = 0;
      for (let f = 0; f < frames; f++) {
        for (const a of sprites) {
          for (const b of sprites) {
            if (a !== b && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) hits++;
          }
        }
      }
      return hits;
    }`],
  'grid of arrays filled and read': [200, `
    function run(rounds) {
      let total = 0;
      for (let r = 0; r < rounds; r++) {
        const grid = [];
        for (let y = 0; y < 100; y++) {
          const row = [];
          for (let x = 0; x < 100; x++) row.push((x * y + r) % 10);
          grid.push(row);
        }
        for (let y = 0; y < 100; y++) for (let x = 0; x < 100; x++) total += grid[y][x];
      }
      return total;
    }`],
  'string building': [5e5, `
    function run(n) {
      let text = '';
      for (let i = 0; i < n; i++) text += String.fromCharCode(65 + (i % 26));
      return text.length;
    }`],
  'while inside a for (physics step)': [400, `
    const speeds = [];
    for (let i = 0; i < 1000; i++) speeds.push(5 + (i % 50));
    function run(steps) {
      let moved = 0;
      for (let s = 0; s < steps; s++) {
        for (let i = 0; i < speeds.length; i++) {
          let v = speeds[i] + s % 3;
          while (v > 1) { v = v * 0.9; moved++; }
        }
      }
      return moved;
    }`],
};

// Runs in the page: defines the shape's run() as a classic script (as a pupil's script is),
// then times rounds a timer turn apart, as a game's frames are. The first `warmup` rounds are
// not counted: the engine compiles a hot function in the background, and on a busy machine
// its optimised code arrives at a different round each time. -> the median counted round, ms.
export function pageBenchmark({ code, n, rounds, warmup }) {
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.textContent = `${code}\nwindow.__benchRun = run;`;
    document.head.append(script);
    script.remove();
    const run = window.__benchRun;
    run(Math.max(1, Math.floor(n / 10)));
    const times = [];
    const round = () => {
      const started = performance.now();
      run(n);
      times.push(performance.now() - started);
      if (times.length < warmup + rounds) setTimeout(round, 5);
      else resolve(times.slice(warmup).sort((a, b) => a - b)[Math.floor(rounds / 2)]);
    };
    setTimeout(round, 5);
  });
}

// The guard of another commit (BASELINE=<commit>, e.g. HEAD~1), to set beside today's in the
// same run: its web/src/base from git, in a temporary folder that resolves acorn from web/.
async function baselineGuard() {
  const commit = process.env.BASELINE;
  if (!commit) return null;
  const root = fileURLToPath(new URL('../..', import.meta.url));
  const folder = mkdtempSync(join(tmpdir(), 'loop-guard-baseline-'));
  const archive = execFileSync('git', ['-C', root, 'archive', commit, 'web/src/base']);
  execFileSync('tar', ['-x', '-C', folder], { input: archive });
  symlinkSync(join(root, 'web/node_modules'), join(folder, 'web/node_modules'));
  process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
  return (await import(pathToFileURL(join(folder, 'web/src/base/loop-guard.js')).href)).guardLoops;
}

// SHAPES="sum,grid" picks the shapes whose names start so. -> [{ name, n, codes }], codes
// keyed by column: plain, guarded and, with BASELINE, baseline.
export async function benchmarkCases() {
  const picked = (process.env.SHAPES || '').split(',').filter(Boolean);
  const baseline = await baselineGuard();
  return Object.entries(shapes)
    .filter(([name]) => picked.length === 0 || picked.some((start) => name.startsWith(start)))
    .map(([name, [n, code]]) => ({
      name,
      n,
      codes: { plain: code, guarded: guardLoops(code), ...(baseline ? { baseline: baseline(code) } : {}) },
    }));
}

// Each column measured RUNS times (default 5), the columns taking turns (in the reverse order
// every other time, so that no column is always measured first), each time in a fresh page: `time(code)` -> ms. -> the median per column.
export async function measureAlternating(codes, time) {
  const runs = Number(process.env.RUNS || 5);
  const times = Object.fromEntries(Object.keys(codes).map((column) => [column, []]));
  for (let run = 0; run < runs; run += 1) {
    const order = Object.entries(codes);
    if (run % 2 === 1) order.reverse();
    for (const [column, code] of order) times[column].push(await time(code));
  }
  return Object.fromEntries(Object.entries(times).map(([column, list]) => [column, median(list)]));
}

export const rounds = { rounds: 9, warmup: 6 };

export function printHeader() {
  const baseline = process.env.BASELINE ? `  ${'baseline'.padStart(9)}  ${'ratio'.padStart(5)}` : '';
  console.log(`medians of ${process.env.RUNS || 5} runs, plain and guarded taking turns${process.env.BASELINE ? `; baseline: the guard of ${process.env.BASELINE}` : ''}`);
  console.log(`${'engine'.padEnd(9)} ${'shape'.padEnd(34)} ${'plain'.padStart(9)}  ${'guarded'.padStart(9)}  ${'ratio'.padStart(5)}${baseline}`);
}

// ratio: plain ÷ guarded (1 is full speed).
export function printRow(engine, name, { plain, guarded, baseline }) {
  const ms = (value) => `${value.toFixed(1)} ms`.padStart(9);
  const ratio = (value) => (plain / value).toFixed(2).padStart(5);
  const before = baseline === undefined ? '' : `  ${ms(baseline)}  ${ratio(baseline)}`;
  console.log(`${engine.padEnd(9)} ${name.padEnd(34)} ${ms(plain)}  ${ms(guarded)}  ${ratio(guarded)}${before}`);
}
