// Loop guard figures: the time to guard a 200 KB script, and the speed of tight loops with
// their guards against the same loops without. Prints figures; asserts nothing.
//   bench/page/loop-guard.sh   (or: node bench/page/loop-guard.mjs, once web/ has its packages)
//
// Times are this process's CPU time (process.cpuUsage), which a busy machine disturbs far
// less than the clock on the wall; the wall time of the guarding is printed beside it.
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';

import { guardLoops } from '../../web/src/base/loop-guard.js';

// The page's own acorn, the ES module build that the loop guard imports: this folder has no
// packages of its own, so it is found from web/.
const webRequire = createRequire(new URL('../../web/package.json', import.meta.url));
const acornDir = dirname(webRequire.resolve('acorn/package.json'));
const { parse } = await import(pathToFileURL(join(acornDir, 'dist/acorn.mjs')).href);

// A script of ordinary pupil-sized functions, about 200 KB, with a loop in most of them.
function sampleScript(targetBytes) {
  const parts = [];
  let size = 0;
  for (let index = 0; size < targetBytes; index += 1) {
    const part = `// 점수 계산 ${index}
function score${index}(items, bonus) {
  let total = 0;
  for (let i = 0; i < items.length; i++) {
    if (items[i] > 10) total += items[i] * 2;
    else total += items[i];
  }
  for (const key in bonus) total += bonus[key];
  while (total > 1000) total -= 1000;
  const names = ['a', 'b', 'c'].map((name) => name + ${index});
  do { total++; } while (total % 7 !== 0);
  return { total, names, text: \`합계 \${total}\` };
}
`;
    parts.push(part);
    size += Buffer.byteLength(part);
  }
  return parts.join('');
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// -> milliseconds of CPU time that fn took.
function cpuTime(fn) {
  const started = process.cpuUsage();
  fn();
  const used = process.cpuUsage(started);
  return (used.user + used.system) / 1000;
}

function timeGuarding(source, rounds = 15) {
  const cpu = [];
  const wall = [];
  const parsing = [];
  for (let round = 0; round < rounds; round += 1) {
    const started = performance.now();
    cpu.push(cpuTime(() => guardLoops(source)));
    wall.push(performance.now() - started);
    parsing.push(cpuTime(() => parse(source, { ecmaVersion: 'latest' })));
  }
  return { cpu: median(cpu), wall: median(wall), first: cpu[0], parsing: median(parsing) };
}

// Tight loops as pupils write them.
const loops = {
  'sum in a function': `function run(n) { let s = 0; for (let i = 0; i < n; i++) { s += i; } return s; }`,
  'while with a counter': `function run(n) { let i = 0, hits = 0; while (i < n) { if (i % 3 === 0) hits++; i++; } return hits; }`,
  'array fill and read': `function run(n) { const a = []; for (let i = 0; i < 1000; i++) a.push(i); let s = 0; for (let k = 0; k < n / 1000; k++) for (const v of a) s += v; return s; }`,
  'top-level globals': `var s = 0; function run(n) { s = 0; for (var i = 0; i < n; i++) s += i & 7; return s; }`,
};

const pause = () => new Promise((resolve) => setTimeout(resolve, 5));

// Each run is one turn of the event loop, kept well under the guard's second, with a timer
// turn between runs as a page's frames would have. The code runs as a classic script of this
// realm, as in a page (a vm context's globals are far slower than a page's).
async function loopTime(code, n) {
  const run = vm.runInThisContext(`${code};run`);
  run(n / 10);
  const times = [];
  for (let round = 0; round < 9; round += 1) {
    await pause();
    times.push(cpuTime(() => run(n)));
  }
  return median(times);
}

const source = sampleScript(200 * 1024);
const guarding = timeGuarding(source);
console.log(
  `guarding a ${(Buffer.byteLength(source) / 1024).toFixed(0)} KB script: median ${guarding.cpu.toFixed(1)} ms CPU ` +
    `(${guarding.wall.toFixed(1)} ms wall), first run ${guarding.first.toFixed(1)} ms CPU (target ≤ 50 ms); ` +
    `acorn's parse alone ${guarding.parsing.toFixed(1)} ms CPU`,
);

const n = 20_000_000;
console.log(`tight loops, ${n.toLocaleString('en')} iterations (speed of the guarded loop ÷ the plain one; target ≥ 0.5):`);
for (const [name, code] of Object.entries(loops)) {
  const plain = await loopTime(code, n);
  const guarded = await loopTime(guardLoops(code), n);
  console.log(`  ${name.padEnd(22)} plain ${plain.toFixed(1).padStart(7)} ms  guarded ${guarded.toFixed(1).padStart(7)} ms  ratio ${(plain / guarded).toFixed(2)}`);
}
