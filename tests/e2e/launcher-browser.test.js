// The desktop launcher in a plain browser (Chromium): nothing of it is offered, and the
// header's run button falls back to the in-page server in a new window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './browser-harness.js';
import { openProjectFolder } from './editor-steps.js';

test('outside the host the header run opens the virtual server and the launcher stays untouched', async () => {
  const session = await openPage();
  try {
    const { page, context, previewUrl } = session;
    await openProjectFolder(session, 'cookie-game', { 'index.html': '<h1>쿠키</h1>' });
    const controls = await page.evaluate(() => ({
      openBrowserHidden: document.getElementById('btn-open-browser').classList.contains('hidden'),
      headerRun: document.getElementById('btn-header-run').textContent,
    }));
    assert.deepEqual(controls, { openBrowserHidden: true, headerRun: '웹 실행하기' });
    const addressBefore = await page.inputValue('#preview-address');

    const opened = context.waitForEvent('page');
    await page.click('#btn-header-run');
    const preview = await opened;
    assert.equal(preview.url(), `${previewUrl}/virtual-server/index.html`);
    assert.equal(await page.inputValue('#preview-address'), addressBefore);
    assert.deepEqual(
      await page.evaluate(() => [
        document.getElementById('native-server-status').textContent,
        document.getElementById('native-server-url').value,
      ]),
      ['', ''],
    );
  } finally {
    await session.close();
  }
});
