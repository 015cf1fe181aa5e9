// The preview says its size, on both roads: at each screen size (the window's default and
// minimum size) the frame drawn smaller than its chosen size shows its scale ("56 %") on a
// button that draws it at 100 % instead, the section then scrolling; pressed again, it fits.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { previewScaleView } from './preview-scale-steps.js';
import { onEachRoad } from './roads.js';
import { classroomSizes, settledRead } from './views.js';

const sizes = classroomSizes;

onEachRoad('the preview scale', (road) => {
  test('at each size the shrunk frame says its scale, and pressing it shows the frame at 100 %', async () => {
    const project = await road.openProject('preview-scale', { 'index.html': '<p>크기</p>' });
    try {
      let shrunkSeen = 0;
      for (const [width, height] of sizes[road.name]) {
        const at = `${width}×${height}`;
        await project.setViewSize(width, height);
        const view = await settledRead(project, previewScaleView);
        // The window is never wide enough for the frame's chosen size.
        if (road.name === 'window') assert.ok(view.percent < 100, `${at}: the frame is drawn smaller (${view.percent} %)`);
        if (view.percent < 100) {
          shrunkSeen += 1;
          assert.deepEqual({ label: view.label, pressed: view.pressed }, { label: `${view.percent} %`, pressed: 'false' }, at);
          await project.click('#preview-scale-label');
          const real = await settledRead(project, previewScaleView);
          assert.deepEqual(
            { percent: real.percent, label: real.label, pressed: real.pressed, scrolls: real.scrolls },
            { percent: 100, label: '100 %', pressed: 'true', scrolls: true },
            `${at} at real size`,
          );
          await project.click('#preview-scale-label');
          assert.deepEqual(await settledRead(project, previewScaleView), view, `${at} fitted again`);
        } else {
          assert.equal(view.label, null, `${at}: drawn at its size, nothing to say`);
        }
      }
      assert.ok(shrunkSeen > 0, 'some size draws the frame smaller');
    } finally {
      await project.close();
    }
  });
});
