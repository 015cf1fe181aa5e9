// The virtual server in Chromium: the service worker intercepts "/virtual-server/" and asks
// the page, which answers from its project file map with the bridges inserted into HTML.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openPage, pageDir, previewFrame } from './browser-harness.js';
import { checkAnswer, fetchVirtualFiles, projectFiles, requestCases } from './preview-cases.js';
import { waitForFrameLoad, withPreviewProject } from './preview-helpers.js';

test('the request table: paths, queries, escapes, bridge insert rules, types, Blob bytes, 404 and bad escapes', async () => {
  await withPreviewProject(projectFiles, async ({ page }) => {
    // Asked from the preview's own origin, where the virtual server answers.
    const preview = await previewFrame(page);
    const base = await preview.evaluate(() => new URL('..', location.href).href);
    const answers = await preview.evaluate(fetchVirtualFiles, requestCases.map((testCase) => new URL(testCase.path, base).href));
    requestCases.forEach((testCase, index) => checkAnswer(assert, testCase, answers[index]));
  });
});

test('the frame runs index.html with its bridges first, and its own fetch of a project file works', async () => {
  await withPreviewProject(projectFiles, async ({ page, frame }) => {
    assert.match(await page.inputValue('#preview-address'), /^미리보기: index\.html$/);
    assert.match(await page.getAttribute('#preview-frame', 'src'), /\/virtual-server\/index\.html\?t=\d+$/);
    await frame().waitForFunction(() => document.getElementById('out').textContent === 'n=42');
    const scriptIds = await frame().$$eval('script', (scripts) => scripts.map((script) => script.id));
    assert.deepEqual(scriptIds, ['tolami-console-bridge', 'tolami-hot-css-bridge', 'tolami-pick-bridge', 'tolami-quiet-dialogs-bridge', '', '']);
  });
});

test('a request from a focused preview window is answered by the page, not put to the window itself', async () => {
  await withPreviewProject(projectFiles, async ({ page, context }) => {
    const [popup] = await Promise.all([context.waitForEvent('page'), page.click('#btn-open-tab')]);
    await popup.waitForLoadState('load');
    assert.match(popup.url(), /\/virtual-server\/index\.html$/);
    await popup.bringToFront();
    await popup.evaluate(() => window.focus());
    // index.html's own fetch of data.json, and one more made after the window took focus
    await popup.waitForFunction(() => document.getElementById('out').textContent === 'n=42');
    const answer = await popup.evaluate(() =>
      Promise.race([
        fetch('data.json').then((response) => response.text()),
        new Promise((resolve) => setTimeout(() => resolve('no answer after 5 s'), 5000)),
      ]),
    );
    assert.equal(answer, '{"n": 42}');
    // and the frame of the main page, reloaded after the window took focus, still loads
    await page.click('#btn-refresh-preview');
    await waitForFrameLoad(page);
  });
});

test('a worker that cannot be registered is reported and start-up goes on', async () => {
  // The page build without its sw.js.
  const dir = mkdtempSync(join(tmpdir(), 'tolami-no-worker-'));
  for (const name of readdirSync(pageDir)) {
    if (name !== 'sw.js') symlinkSync(join(pageDir, name), join(dir, name));
  }
  const session = await openPage({ dir });
  try {
    const failures = session.logs.filter((entry) => entry.type === 'error' && entry.text.startsWith('Service Worker 등록 실패:'));
    assert.equal(failures.length, 1, `logs: ${JSON.stringify(session.logs)}`);
    assert.equal(await session.page.textContent('#preview-size-label'), '360 x 520', 'later start-up steps ran');
  } finally {
    await session.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
