// Edit -> preview in Chromium: the time from a keystroke in the editor to the preview frame
// showing it, for a small page and a 200 KB one (every load of the preview also checks the
// project's pages and style sheets for mistakes). The preview waits 300 ms after the last
// keystroke by design; the rest is the reload. Prints medians; asserts nothing.
//   bench/page/edit-preview.sh   (env: RUNS, default 7)
import { openPreviewProject } from '../../tests/e2e/preview-helpers.js';

const runs = Number(process.env.RUNS || 7);

// The pupil's page runs in the preview's own origin: it tells the app's page what it shows.
const tellShown = "<script>parent.postMessage({ shown: document.getElementById('end').textContent }, '*');</script>";

function bigPage(targetBytes) {
  const rows = [];
  for (let index = 0; rows.join('').length < targetBytes; index += 1) {
    rows.push(`<section class="card"><h2>카드 ${index}</h2><p style="color: tomato">점수 <b>${index}</b></p><img src="cookie.png" alt="쿠키"></section>\n`);
  }
  return `<!doctype html><html lang="ko"><head><link rel="stylesheet" href="style.css"></head><body>\n${rows.join('')}<p id="end">끝</p>${tellShown}</body></html>`;
}

const pages = {
  'a small page': `<!doctype html><html><head></head><body><p id="end">끝</p>${tellShown}</body></html>`,
  'a 200 KB page': bigPage(200 * 1024),
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const [name, html] of Object.entries(pages)) {
  const session = await openPreviewProject({ 'index.html': html, 'style.css': 'h2 { color: navy; }\n'.repeat(200) });
  const { page } = session;
  try {
    await page.click('#btn-toggle-edit');
    const times = [];
    for (let run = 0; run < runs; run += 1) {
      const marker = `편집${run}`;
      const elapsed = await page.evaluate(
        (marker) =>
          new Promise((resolve) => {
            const editor = window.monaco.editor.getEditors()[0];
            const model = editor.getModel();
            const started = performance.now();
            const end = model.getValue().lastIndexOf('끝</p>');
            const at = model.getPositionAt(end);
            editor.executeEdits('bench', [{ range: { startLineNumber: at.lineNumber, startColumn: at.column, endLineNumber: at.lineNumber, endColumn: at.column }, text: marker }]);
            const onShown = (event) => {
              if (!String(event.data?.shown).includes(marker)) return;
              window.removeEventListener('message', onShown);
              resolve(performance.now() - started);
            };
            window.addEventListener('message', onShown);
          }),
        marker,
      );
      times.push(elapsed);
      await page.waitForTimeout(300);
    }
    console.log(`${name.padEnd(14)} edit -> preview: median ${median(times).toFixed(0)} ms of ${runs} (fastest ${Math.min(...times).toFixed(0)} ms; 300 ms of it the preview's wait for typing to stop; target ≤ 350 ms)`);
  } finally {
    await session.close();
  }
}
