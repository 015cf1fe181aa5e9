// Opening a project of many small HTML and CSS files in the window (needs the test build and a
// display):
//   bench/window/many-files.sh          (or: xvfb-run -a node bench/window/many-files.mjs)
// Env: TOLAMI_BUILD_DIR (default build-test), RUNS (default 3), FILES (default 10000).
//
// The project: index.html and FILES pupil-sized pages and style sheets (half each, a mistake in
// every fifth), written once. Each run starts the window, puts a probe into the page that
// notes every gap between its own 10 ms timer ticks (the page's thread held that long), opens
// the folder, and waits for the console's line that closes the checks (or until its check
// entries have stopped growing for 10 s: an older build has no such line).
// Printed per run: the time to the drawn list, the time until the checks' last entry, the
// longest gap and how many gaps were over 1 s, and whether the host's watchdog (5 s without an
// answer) ended the page.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

import { median } from './generated-project.mjs';
import { launchApp, openFolderThroughModal, pageEval, waitForPageReady, waitForPageSignal } from '../../tests/e2e/desktop-harness.js';

const runs = Number(process.env.RUNS || 3);
const fileCount = Number(process.env.FILES || 10000);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function page(index) {
  const mistake = index % 5 === 0;
  return `<!doctype html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>${index}번째 페이지</title>
<link rel="stylesheet" href="style${index}.css">
</head>
<body>
<h1>쿠키 ${index}</h1${mistake ? '' : '>'}
<p>쿠키를 <b>${index}</b>개 모았어요.</p>
<ul><li><a href="page${index + 1}.html">다음</a><li><a href="index.html">처음</a></ul>
<img src="cookie.png" alt="쿠키"${mistake ? ' scr="x.png"' : ''}>
<script>let score = ${index};</script>
</body>
</html>
`;
}

function sheet(index) {
  const mistake = index % 5 === 1;
  return `/* ${index}번째 */
body { margin: 0; font-family: sans-serif; }
h1 { color: ${mistake ? 'reed' : 'tomato'}; text-align: center; }
.card { display: ${mistake ? 'flexx' : 'flex'}; width: calc(100% / 3); padding: 8px 12px; }
`;
}

function writeProject(folder) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'index.html'), page(0));
  for (let index = 1; index <= fileCount; index += 1) {
    const path = join(folder, `part${String(index % 50).padStart(2, '0')}`, index % 2 ? `page${index}.html` : `style${index}.css`);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, index % 2 ? page(index) : sheet(index));
  }
}

// Runs in the page: a timer every 10 ms that keeps the gaps between its ticks.
function armProbe() {
  window.__gaps = [];
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    window.__gaps.push([last, now - last]);
    last = now;
    setTimeout(tick, 10);
  };
  setTimeout(tick, 10);
  window.__openedAt = performance.now();
  return true;
}

// Runs in the page: where the opening is.
function progress() {
  return {
    listed: document.querySelectorAll('#file-list .file-item').length,
    // The console keeps its last 1,000 entries and counts the ones it let go.
    checks:
      document.querySelectorAll('#console-logs .log-item.check').length +
      Number(/\d+/.exec(document.querySelector('#console-logs .log-dropped')?.textContent ?? '')?.[0] ?? 0),
    // The line that closes the checks of a load that had more to say than it shows.
    finished: [...document.querySelectorAll('#console-logs .log-item.check')].some((item) => item.textContent.startsWith('다른 파일에도')),
    recovered: location.search.includes('recovered'),
    now: performance.now(),
  };
}

function gaps() {
  const list = window.__gaps.filter(([at]) => at >= window.__openedAt);
  const top = [...list].sort((a, b) => b[1] - a[1]).slice(0, 3).map(([at, gap]) => `${gap.toFixed(0)} ms at ${(at - window.__openedAt).toFixed(0)} ms`);
  return { longest: Math.max(0, ...list.map(([, gap]) => gap)), overSecond: list.filter(([, gap]) => gap > 1000).length, top };
}

const scratch = mkdtempSync(join(tmpdir(), 'tolami-many-files-'));
const folder = join(scratch, 'many');
writeProject(folder);
console.log(`project: index.html and ${fileCount} pages and style sheets in 50 folders`);
const figures = [];
try {
  for (let run = 0; run < runs; run += 1) {
    const app = await launchApp({ folderToPick: folder });
    try {
      await waitForPageReady(app.session);
      await pageEval(app.session, armProbe);
      const started = Date.now();
      await openFolderThroughModal(app.session);
      await waitForPageSignal(app.session, () => document.querySelectorAll('#file-list .file-item').length > 1, { timeout: 120000 }).catch(() => null);
      const listedMs = Date.now() - started;
      let last = await pageEval(app.session, progress).catch(() => ({ checks: 0, recovered: true }));
      let lastChange = Date.now();
      while (!last.finished && Date.now() - lastChange < 10000 && Date.now() - started < 300000 && !last.recovered) {
        await sleep(200);
        // A WebDriver session ends with the page process it drives: a page the watchdog
        // ended answers no more.
        const now = await pageEval(app.session, progress).catch(() => ({ ...last, recovered: true }));
        if (now.checks !== last.checks || now.finished) lastChange = Date.now();
        last = now;
      }
      const checkedMs = lastChange - started;
      const held = last.recovered ? { longest: NaN, overSecond: NaN } : await pageEval(app.session, gaps);
      figures.push({ listedMs, checkedMs, ...held, recovered: last.recovered });
      console.log(
        `run ${run + 1}: list drawn ${listedMs} ms, checks' last entry ${checkedMs} ms (${last.checks} entries), ` +
          `longest holds of the page ${held.top?.join(', ') ?? '–'}, holds over 1 s: ${held.overSecond}, ` +
          `ended by the watchdog: ${last.recovered ? 'yes' : 'no'}`,
      );
    } finally {
      await app.quit();
    }
  }
  const middle = (key) => median(figures.map((figure) => figure[key])).toFixed(0);
  console.log(`medians: list drawn ${middle('listedMs')} ms, checks done ${middle('checkedMs')} ms, longest hold ${middle('longest')} ms`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
