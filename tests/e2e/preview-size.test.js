// Preview size controls in Chromium: the start size, presets, the sliders and dragging the
// handle, with the right column following the width.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPreviewProject } from './preview-helpers.js';

function readSize(page) {
  return page.evaluate(() => {
    const section = document.querySelector('.preview-viewport-section');
    const shell = document.querySelector('.preview-frame-shell').getBoundingClientRect();
    return {
      label: document.getElementById('preview-size-label').textContent,
      sliders: [document.getElementById('preview-width-range').value, document.getElementById('preview-height-range').value],
      properties: [section.style.getPropertyValue('--preview-width'), section.style.getPropertyValue('--preview-height')],
      shell: [Math.round(shell.width), Math.round(shell.height)],
      // the width as set (the column animates its way there)
      column: document.querySelector('.workspace-right').style.width,
      active: ['mobile', 'tablet', 'web'].filter((name) =>
        document.getElementById(`preview-preset-${name}`).classList.contains('active'),
      ),
    };
  });
}

function expectedSize(width, height, active = []) {
  return {
    label: `${width} x ${height}`,
    sliders: [String(width), String(height)],
    properties: [`${width}px`, `${height}px`],
    shell: [width, height],
    column: `${Math.max(460, width + 48)}px`,
    active,
  };
}

const files = { 'index.html': '<p>size</p>' };

async function withWideWindow(body) {
  await withPreviewProject(files, async (session) => {
    await session.page.setViewportSize({ width: 1600, height: 1100 });
    // The frame is fitted to its room after the next layout (a resize observer): wait two
    // frames, so that the handle is where the new window draws it.
    await session.page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );
    await body(session);
  });
}

test('start-up size, presets and sliders set the frame, the label, the column and the active preset', async () => {
  await withWideWindow(async ({ page }) => {
    assert.deepEqual(await readSize(page), expectedSize(360, 520), 'at start-up');

    const presets = [
      ['web', 820, 560],
      ['tablet', 640, 720],
      ['mobile', 360, 640],
    ];
    for (const [name, width, height] of presets) {
      await page.click(`#preview-preset-${name}`);
      assert.deepEqual(await readSize(page), expectedSize(width, height, [name]), `preset ${name}`);
      if (name === 'web') {
        // and once its animation ends the column really is that wide
        await page.waitForFunction(
          () => Math.round(document.querySelector('.workspace-right').getBoundingClientRect().width) === 868,
        );
      }
    }

    await page.fill('#preview-width-range', '500');
    assert.deepEqual(await readSize(page), expectedSize(500, 640), 'the width slider; no preset fits');
    await page.fill('#preview-height-range', '300');
    assert.deepEqual(await readSize(page), expectedSize(500, 300));
  });
});

test('dragging the handle snaps to steps of 20, stops at the limits and marks a preset it meets', async () => {
  await withWideWindow(async ({ page }) => {
    const handle = await page.locator('#preview-resize-handle').boundingBox();
    const startX = handle.x + handle.width / 2;
    const startY = handle.y + handle.height / 2;
    await page.mouse.move(startX, startY);
    await page.mouse.down();

    // (distance moved) -> size; 13 and 7 px round to one step and to none
    const moves = [
      [13, 7, 380, 520],
      [29, -11, 380, 500],
      [31, 50, 400, 580],
      [-2000, -2000, 240, 280],
      [3000, 3000, 820, 780],
      [280, 200, 640, 720],
    ];
    for (const [dx, dy, width, height] of moves) {
      await page.mouse.move(startX + dx, startY + dy, { steps: 4 });
      const size = await readSize(page);
      assert.deepEqual(size.sliders, [String(width), String(height)], `moved by ${dx}, ${dy}`);
      assert.equal(size.label, `${width} x ${height}`);
    }
    assert.deepEqual((await readSize(page)).active, ['tablet'], 'reaching 640 x 720 marks "tablet"');

    await page.mouse.up();
    await page.mouse.move(startX + 500, startY + 500);
    assert.equal((await readSize(page)).label, '640 x 720', 'moves after release change nothing');
  });
});
