// The preview says its size in the window: at the default and the minimum window size the
// frame is drawn smaller than its chosen 360 × 520 and says by how much; pressing the scale
// draws it at 100 % with the section scrolling.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageEval, waitForPageSignal } from './desktop-harness.js';
import { previewScaleView } from './preview-scale-steps.js';
import { openWindowProject, sleep, webDriverClick } from './window-steps.js';

async function settledView(session) {
  let last = null;
  for (let attempt = 0; attempt < 30; attempt += 1) {
    await sleep(150);
    const now = await pageEval(session, previewScaleView);
    if (last && JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

test('in the window at each size the shrunk frame says its scale and can be shown at real size', async () => {
  const opened = await openWindowProject('preview-scale', { 'index.html': '<p>크기</p>' });
  const { session } = opened;
  try {
    for (const [width, height] of [
      [980, 760],
      [860, 640],
    ]) {
      const at = `${width}×${height}`;
      await session.setWindowRect(null, null, width, height);
      await waitForPageSignal(session, (size) => window.innerWidth === size[0] && window.innerHeight === size[1], { args: [[width, height]] });
      const view = await settledView(session);
      assert.ok(view.percent < 100, `${at}: the frame is drawn smaller (${view.percent} %)`);
      assert.deepEqual(
        { label: view.label, pressed: view.pressed },
        { label: `${view.percent} %`, pressed: 'false' },
        at,
      );
      await webDriverClick(session, '#preview-scale-label');
      const real = await settledView(session);
      assert.deepEqual(
        { percent: real.percent, label: real.label, pressed: real.pressed, scrolls: real.scrolls },
        { percent: 100, label: '100 %', pressed: 'true', scrolls: true },
        `${at} at real size`,
      );
      await webDriverClick(session, '#preview-scale-label');
      assert.deepEqual(await settledView(session), view, `${at} fitted again`);
    }
  } finally {
    await opened.close();
  }
});
