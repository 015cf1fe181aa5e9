// WebKit's two ways of painting the window's page, on this machine (needs the test build and
// a display):
//   bench/window/painting.sh
//   (ON_SCREEN=1 on a machine's own display, to measure its graphics driver)
// Env: TOLAMI_BUILD_DIR (default build-test), RUNS (default 3).
//
// The host paints with the CPU where the machine's only GL is a software rasterizer and leaves
// WebKit's GPU painting elsewhere (README, "Painting"). This runs the window both ways, by
// setting WebKit's switch (WEBKIT_SKIA_ENABLE_CPU_RENDERING=0 / 1, which the host leaves as
// it is), and prints for each: the PSS of the whole process tree once the page has settled,
// and the frame rate of two pages drawn over the app's page for 4 s each — 300 blocks with
// rounded corners, shadows and gradients, each rotated every frame (what pupils' animations
// look like), and a 1,200 × 800 canvas with 1,500 circles and 100 lines of Korean text redrawn
// every frame (a canvas game). Then CPU painting over GPU painting for each figure.
import { median } from './generated-project.mjs';
import { treePss } from './process-memory.mjs';
import { launchApp, pageEval, waitForPageReady } from '../../tests/e2e/desktop-harness.js';

const runs = Number(process.env.RUNS || 3);
const drawMs = 4000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Runs in the page: frames drawn in `ms` while 300 shadowed blocks rotate.
function animatedBlocks(ms) {
  return new Promise((done) => {
    const stage = document.createElement('div');
    stage.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647; background: #eee';
    for (let i = 0; i < 300; i++) {
      const block = document.createElement('div');
      block.textContent = `블록 ${i}`;
      block.style.cssText = `position: absolute; left: ${(i * 41) % 900}px; top: ${(i * 29) % 700}px;
        width: 80px; height: 40px; border-radius: 8px; box-shadow: 0 4px 12px rgba(0, 0, 0, 0.4);
        background: linear-gradient(45deg, #f80, #08f)`;
      stage.append(block);
    }
    document.body.append(stage);
    const blocks = [...stage.children];
    let frames = 0;
    const start = performance.now();
    const step = () => {
      frames++;
      blocks.forEach((block, i) => (block.style.transform = `rotate(${(frames * 3 + i) % 360}deg)`));
      if (performance.now() - start < ms) requestAnimationFrame(step);
      else {
        stage.remove();
        done((frames * 1000) / (performance.now() - start));
      }
    };
    requestAnimationFrame(step);
  });
}

// Runs in the page: frames drawn in `ms` on a canvas redrawn whole every frame.
function canvasGame(ms) {
  return new Promise((done) => {
    const canvas = document.createElement('canvas');
    canvas.width = 1200;
    canvas.height = 800;
    canvas.style.cssText = 'position: fixed; left: 0; top: 0; z-index: 2147483647';
    document.body.append(canvas);
    const context = canvas.getContext('2d');
    let frames = 0;
    const start = performance.now();
    const step = () => {
      context.fillStyle = '#fff';
      context.fillRect(0, 0, 1200, 800);
      for (let i = 0; i < 1500; i++) {
        context.beginPath();
        context.fillStyle = `hsl(${(i * 7 + frames) % 360}, 80%, 50%)`;
        context.arc((i * 37 + frames * 3) % 1200, (i * 53) % 800, 12, 0, 2 * Math.PI);
        context.fill();
      }
      context.font = '20px sans-serif';
      for (let i = 0; i < 100; i++) context.fillText(`안녕하세요 ${i}`, (i * 97) % 1100, (i * 31) % 800);
      frames++;
      if (performance.now() - start < ms) requestAnimationFrame(step);
      else {
        canvas.remove();
        done((frames * 1000) / (performance.now() - start));
      }
    };
    requestAnimationFrame(step);
  });
}

async function measure(cpu) {
  const app = await launchApp({ env: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: cpu ? '1' : '0' } });
  try {
    await waitForPageReady(app.session);
    await sleep(1500);
    const pss = treePss(app.pid).total;
    const blocks = await pageEval(app.session, animatedBlocks, drawMs);
    const canvas = await pageEval(app.session, canvasGame, drawMs);
    return { pss, blocks, canvas };
  } finally {
    await app.quit();
  }
}

const results = { gpu: [], cpu: [] };
for (let run = 0; run < runs; run++) {
  // Alternating, so that a machine getting busier weighs on both alike.
  results.gpu.push(await measure(false));
  results.cpu.push(await measure(true));
}

const figure = (mode, key) => median(results[mode].map((result) => result[key]));
const rows = [
  ['PSS after start', 'pss', 'MB', 0],
  ['animated blocks', 'blocks', 'frames/s', 1],
  ['canvas game', 'canvas', 'frames/s', 1],
];
console.log(`WebKit's painting in the window (median of ${runs})      GPU        CPU   CPU/GPU`);
for (const [label, key, unit, digits] of rows) {
  const gpu = figure('gpu', key);
  const cpu = figure('cpu', key);
  const all = (mode) => results[mode].map((result) => result[key].toFixed(digits)).join(', ');
  console.log(
    `  ${label.padEnd(18)} ${unit.padEnd(9)} ${gpu.toFixed(digits).padStart(9)} ${cpu.toFixed(digits).padStart(10)} ${(cpu / gpu).toFixed(2).padStart(9)}` +
      `   (GPU ${all('gpu')}; CPU ${all('cpu')})`,
  );
}
