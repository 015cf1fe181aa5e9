// Pupils' loop shapes for the loop guard's benchmark, and what runs them in a page.
import { guardLoops } from '../../web/src/base/loop-guard.js';

// Loops as pupils write them; each defines run(n) and returns a number, so no work is dropped.
export const shapes = {
  'sum in a function': [2e7, `function run(n) { let s = 0; for (let i = 0; i < n; i++) { s += i; } return s; }`],
  'while with a counter': [2e7, `function run(n) { let i = 0, hits = 0; while (i < n) { if (i % 3 === 0) hits++; i++; } return hits; }`],
  'array fill and read': [2e7, `function run(n) { const a = []; for (let i = 0; i < 1000; i++) a.push(i); let s = 0; for (let k = 0; k < n / 1000; k++) for (const v of a) s += v; return s; }`],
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
  'string building': [2e5, `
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
// then times rounds.
export function pageBenchmark({ code, n, rounds }) {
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
      if (times.length < rounds) setTimeout(round, 5);
      else resolve(times.sort((a, b) => a - b)[Math.floor(times.length / 2)]);
    };
    setTimeout(round, 5);
  });
}

// SHAPES="sum,grid" picks the shapes whose names start so.
export function benchmarkCases() {
  const picked = (process.env.SHAPES || '').split(',').filter(Boolean);
  return Object.entries(shapes)
    .filter(([name]) => picked.length === 0 || picked.some((start) => name.startsWith(start)))
    .map(([name, [n, code]]) => ({ name, n, plain: code, guarded: guardLoops(code) }));
}

export function printRow(engine, name, plain, guarded) {
  console.log(`${engine.padEnd(9)} ${name.padEnd(34)} plain ${plain.toFixed(1).padStart(7)} ms  guarded ${guarded.toFixed(1).padStart(7)} ms  ratio ${(plain / guarded).toFixed(2)}`);
}

