// The preview says its size on the browser road: at each screen size the frame drawn smaller
// than chosen shows its scale ("56 %") on a button that draws it at 100 % instead, the section
// then scrolling. The window's twin is preview-scale-desktop.test.js.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser } from './browser-harness.js';
import { withProject } from './editor-steps.js';
import { previewScaleView } from './preview-scale-steps.js';

after(closeSharedBrowser);

const sizes = [
  { width: 1366, height: 768 },
  { width: 1024, height: 600 },
  { width: 980, height: 760 },
];

async function settledView(page) {
  let last = null;
  for (let attempt = 0; attempt < 30; attempt += 1) {
    await page.waitForTimeout(150);
    const now = await page.evaluate(previewScaleView);
    if (last && JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

test('at each size the shrunk frame says its scale, and pressing it shows the frame at 100 %', async () => {
  await withProject('preview-scale', { 'index.html': '<p>크기</p>' }, async ({ page }) => {
    let shrunkSeen = 0;
    for (const size of sizes) {
      const at = `${size.width}×${size.height}`;
      await page.setViewportSize(size);
      const view = await settledView(page);
      if (view.percent < 100) {
        shrunkSeen += 1;
        assert.deepEqual(
          { label: view.label, pressed: view.pressed },
          { label: `${view.percent} %`, pressed: 'false' },
          at,
        );
        await page.click('#preview-scale-label');
        const real = await settledView(page);
        assert.deepEqual({ percent: real.percent, label: real.label, pressed: real.pressed, scrolls: real.scrolls }, { percent: 100, label: '100 %', pressed: 'true', scrolls: true }, `${at} at real size`);
        await page.click('#preview-scale-label');
        assert.deepEqual(await settledView(page), view, `${at} fitted again`);
      } else {
        assert.equal(view.label, null, `${at}: drawn at its size, nothing to say`);
      }
    }
    assert.ok(shrunkSeen > 0, 'some size draws the frame smaller');
  });
});
