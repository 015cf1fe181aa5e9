// The workspace on tablets, in Chromium with touch emulated (hasTouch, isMobile) at an iPad's
// 820×1180 and 1180×820 and a Galaxy Tab's 1280×800: the preview below the editor in
// portrait and beside it otherwise, nothing wider than the screen, every control at least
// 44×44 px to touch, file rows, presets, console places and the resize handle working by
// touch, the cursor's line kept in view when an on-screen keyboard takes part of the screen,
// and pinch-zoom leaving the layout as it was.
//
// Touches are CDP's Input.dispatchTouchEvent (playwright's tap sends the same). A keyboard
// that shrinks the page is emulated by Emulation.setDeviceMetricsOverride with a lower
// height; one that covers the page (Safari's, and Chrome's by default) by giving the visual
// viewport a lower height and firing its resize event, which no CDP command does in headless
// Chromium (Emulation.setVisibleSize changes neither viewport there). Pinch-zoom is
// Emulation.setPageScaleFactor.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser } from './browser-harness.js';
import { openPreviewProject } from './preview-helpers.js';
import { waitForEditorFile } from './editor-steps.js';
import { poll } from './wait.js';

after(closeSharedBrowser);

const tablets = [
  { name: 'iPad portrait', viewport: { width: 820, height: 1180 }, portrait: true },
  { name: 'iPad landscape', viewport: { width: 1180, height: 820 }, portrait: false },
  { name: 'Galaxy Tab landscape', viewport: { width: 1280, height: 800 }, portrait: false },
];

const device = ({ viewport }) => ({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });

const lines = Array.from({ length: 120 }, (_, index) => `<p>줄 ${index + 1}</p>`);
const LONG_INDEX = `<!doctype html>\n<html>\n<body>\n${lines.join('\n')}\n</body>\n</html>\n`;
const PROJECT = {
  'index.html': '<!doctype html>\n<html>\n<head><link rel="stylesheet" href="style.css"></head>\n<body><p>안녕</p></body>\n</html>\n',
  // A misspelled property: its place in the console opens style.css at line 2.
  'style.css': 'body { margin: 0; }\np { colr: red; }\n',
  'script.js': 'let score = 0;\n',
};

async function withTablet(tablet, files, body) {
  const session = await openPreviewProject(files, { shared: true, device: device(tablet) });
  try {
    await waitForEditorFile(session.page, 'index.html');
    await body(session);
  } finally {
    await session.close();
  }
}

// Every control a pupil can reach that is drawn, with the box a finger has to hit: a control
// inside a label that is not drawn itself (the preview switch's checkbox) is hit through its
// label. The editor's own hidden text area and its parts are the editor's.
function undersizedControls(page) {
  return page.evaluate(() => {
    const selector =
      'button, input:not([type="hidden"]), select, textarea, a[href], summary, [role="button"], [role="switch"], [tabindex]:not([tabindex="-1"])';
    const found = [];
    for (const control of document.querySelectorAll(selector)) {
      if (control.closest('.monaco-editor, .hidden, [hidden]') || control.id === 'console-logs') continue;
      const own = control.getBoundingClientRect();
      const drawn = own.width >= 2 && own.height >= 2 && getComputedStyle(control).opacity !== '0';
      const target = !drawn && control.closest('label') ? control.closest('label') : control;
      const box = target.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) continue;
      if (getComputedStyle(target).visibility === 'hidden') continue;
      const name = control.id || `${control.tagName.toLowerCase()}.${control.className}` || control.textContent.trim();
      if (box.width < 44 - 0.5 || box.height < 44 - 0.5) found.push(`${name}: ${box.width.toFixed(1)}×${box.height.toFixed(1)}`);
    }
    return found;
  });
}

function layout(page) {
  return page.evaluate(() => {
    const rect = (selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return { left: box.left, right: box.right, top: box.top, bottom: box.bottom, width: box.width, height: box.height };
    };
    const sidebar = document.getElementById('sidebar-panel');
    return {
      scrollWidth: document.documentElement.scrollWidth,
      bodyScrollWidth: document.body.scrollWidth,
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
      sidebarScrolls: sidebar.scrollWidth > sidebar.clientWidth,
      editor: rect('#editor-panel'),
      right: rect('.workspace-right'),
      sidebar: rect('#sidebar-panel'),
      console: rect('.console-panel'),
      frame: rect('#preview-frame'),
      workspace: rect('#workspace-view'),
    };
  });
}

// The columns animate their widths: read once two readings 100 ms apart agree.
function settled(page, read) {
  let last = null;
  return poll(
    async () => {
      const now = await read(page);
      const same = last !== null && JSON.stringify(now) === JSON.stringify(last);
      last = now;
      return same && now;
    },
    'the columns at rest',
    { interval: 100 },
  );
}

for (const tablet of tablets) {
  test(`${tablet.name}: the workspace fits the screen and every control takes a finger`, async () => {
    await withTablet(tablet, PROJECT, async ({ page }) => {
      assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true, 'the emulated tablet has a coarse pointer');
      const size = await settled(page, layout);
      const { width, height } = tablet.viewport;
      assert.ok(size.scrollWidth <= width && size.bodyScrollWidth <= width, `nothing wider than the screen: ${size.scrollWidth} px`);
      assert.equal(size.sidebarScrolls, false, 'the sidebar does not scroll sideways');
      for (const part of ['editor', 'right', 'sidebar', 'console']) {
        assert.ok(size[part].left >= -0.5 && size[part].right <= width + 0.5, `${part} inside the screen's width`);
        assert.ok(size[part].bottom <= height + 0.5, `${part} inside the screen's height`);
      }
      if (tablet.portrait) {
        assert.ok(size.right.top >= size.editor.bottom - 0.5, `the preview (top ${size.right.top}) below the editor (bottom ${size.editor.bottom})`);
        assert.ok(size.right.width >= width - 0.5, `the preview row as wide as the screen: ${size.right.width} px`);
        assert.ok(size.editor.height >= 300, `the editor keeps room for code: ${size.editor.height} px high`);
      } else {
        assert.ok(size.right.left >= size.editor.right - 0.5, 'the preview beside the editor');
        assert.ok(size.editor.width >= 300, `the editor keeps room for code: ${size.editor.width} px wide`);
      }
      assert.ok(size.frame.bottom <= size.console.top + 0.5 || size.frame.right <= size.console.left + 0.5, 'the frame drawn whole, clear of the console');
      assert.deepEqual(await undersizedControls(page), [], 'controls of the workspace smaller than 44×44 px');

      // The home view, with the example gallery open.
      await page.tap('#btn-back-home');
      await page.waitForSelector('#home-view:not(.hidden)');
      await page.tap('#btn-start-example');
      await page.waitForSelector('#example-gallery:not(.hidden) .example-card');
      assert.deepEqual(await undersizedControls(page), [], 'controls of the home view smaller than 44×44 px');
      const home = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(home <= width, `the home view no wider than the screen: ${home} px`);
    });
  });
}

const editorCursor = (page) =>
  page.evaluate(() => {
    const editor = window.monaco.editor.getEditors()[0];
    return { path: editor.getModel().uri.path.slice(1), line: editor.getPosition().lineNumber };
  });

async function touchDrag(cdp, from, to, steps = 10) {
  const point = ({ x, y }) => [{ x, y, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from) });
  for (let step = 1; step <= steps; step += 1) {
    const at = { x: from.x + ((to.x - from.x) * step) / steps, y: from.y + ((to.y - from.y) * step) / steps };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(at) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const centre = (page, selector) =>
  page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });

for (const tablet of tablets) {
  test(`${tablet.name}: file rows, presets, console places and the resize handle work by touch`, async () => {
    await withTablet(tablet, PROJECT, async ({ page }) => {
      await page.tap('#file-list .file-item:has(.file-name[title="script.js"])');
      await waitForEditorFile(page, 'script.js');

      for (const [preset, label] of [
        ['web', '820 x 560'],
        ['mobile', '360 x 640'],
        ['tablet', '640 x 720'],
      ]) {
        await page.tap(`#preview-preset-${preset}`);
        assert.equal(await page.textContent('#preview-size-label'), label, `a tap on ${preset}`);
        assert.equal(await page.getAttribute(`#preview-preset-${preset}`, 'aria-pressed'), 'true', `${preset} marked`);
      }

      const place = '#console-logs .log-place:text-matches("style\\\\.css")';
      await page.waitForSelector(place);
      await page.tap(place);
      await waitForEditorFile(page, 'style.css');
      assert.deepEqual(await editorCursor(page), { path: 'style.css', line: 2 }, 'the place opens style.css at line 2');

      // A finger drags the handle: 100 px right and 60 px down from 640 x 720.
      const cdp = await page.context().newCDPSession(page);
      const handle = await centre(page, '#preview-resize-handle');
      await touchDrag(cdp, handle, { x: handle.x + 100, y: handle.y + 60 });
      assert.equal(await page.textContent('#preview-size-label'), '740 x 780', 'the size follows the finger');
      const scroll = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.offsetLeft, visualViewport.offsetTop]);
      assert.deepEqual(scroll, [0, 0, 0, 0], 'the drag did not pan the page');
    });
  });
}

// Where the cursor's line is drawn, against the editor's box and the part of the screen seen.
const cursorLineSeen = (page) =>
  page.evaluate(() => {
    const editor = window.monaco.editor.getEditors()[0];
    const box = editor.getDomNode().getBoundingClientRect();
    const at = editor.getScrolledVisiblePosition(editor.getPosition());
    const top = box.top + at.top;
    const bottom = top + at.height;
    const seenBottom = Math.min(box.bottom, visualViewport.height + visualViewport.offsetTop);
    return { line: editor.getPosition().lineNumber, top, bottom, editorTop: box.top, seenBottom, focused: editor.hasTextFocus() };
  });

const isSeen = (seen) => seen.top >= seen.editorTop - 0.5 && seen.bottom <= seen.seenBottom + 0.5;

// Resolves once the editor has held its scroll position and size for three frames: a layout
// after a change of the screen (and the cursor's line revealed after it) is done.
function editorSteady(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const editor = window.monaco.editor.getEditors()[0];
        const shape = () => JSON.stringify([editor.getScrollTop(), editor.getLayoutInfo().height, editor.getDomNode().getBoundingClientRect().top]);
        let last = shape();
        let same = 0;
        const frame = () => {
          const now = shape();
          same = now === last ? same + 1 : 0;
          last = now;
          if (same >= 3) resolve();
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
  );
}

// Taps the lowest line the editor shows whole, in the screen's lower part: a keyboard covers it.
// A tap is the setup here, not what is tested: on a loaded machine the editor may still move
// under the finger (a late layout), so a tap that did not place the cursor is made again, at
// most three times.
async function tapLowLine(page, cdp) {
  for (let attempt = 1; ; attempt += 1) {
    await editorSteady(page);
    const point = await page.evaluate(() => {
      const editor = window.monaco.editor.getEditors()[0];
      const box = editor.getDomNode().getBoundingClientRect();
      const ranges = editor.getVisibleRanges();
      let line = ranges.at(-1).endLineNumber;
      for (; line > 1; line -= 1) {
        const at = editor.getScrolledVisiblePosition({ lineNumber: line, column: 3 });
        if (at.top + at.height <= editor.getLayoutInfo().height - 4) break;
      }
      const at = editor.getScrolledVisiblePosition({ lineNumber: line, column: 3 });
      return { line, x: box.left + at.left + 1, y: box.top + at.top + at.height / 2 };
    });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: point.x, y: point.y }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const placed = await poll(
      () =>
        page.evaluate((line) => {
          const editor = window.monaco.editor.getEditors()[0];
          return editor.hasTextFocus() && editor.getPosition().lineNumber === line;
        }, point.line),
      `the cursor on line ${point.line} after a tap`,
      { timeout: 5000 },
    ).catch((error) => {
      if (attempt === 3) throw error;
      return false;
    });
    if (placed) return point.line;
  }
}

async function waitUntilSeen(page, what) {
  let seen = null;
  try {
    return await poll(async () => {
      seen = await cursorLineSeen(page);
      return isSeen(seen) && seen;
    }, what);
  } catch {
    assert.fail(`${what}: the cursor's line ${seen.line} drawn at ${seen.top}–${seen.bottom}, seen ${seen.editorTop}–${seen.seenBottom}`);
  }
}

for (const tablet of tablets) {
  test(`${tablet.name}: the cursor's line stays in view above an on-screen keyboard`, async () => {
    await withTablet(tablet, { 'index.html': LONG_INDEX }, async ({ page }) => {
      const cdp = await page.context().newCDPSession(page);
      const { width, height } = tablet.viewport;
      const keyboard = Math.round(height * 0.4);

      // A keyboard that shrinks the page (the window's height goes down).
      let line = await tapLowLine(page, cdp);
      await cdp.send('Emulation.setDeviceMetricsOverride', { width, height: height - keyboard, deviceScaleFactor: 2, mobile: true });
      await waitUntilSeen(page, 'the page shrunk');
      await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 2, mobile: true });
      await page.waitForFunction((height) => window.innerHeight === height, height);

      // A keyboard that covers the page: only the visual viewport gets lower.
      line = await tapLowLine(page, cdp);
      await page.evaluate((seen) => {
        Object.defineProperty(window.visualViewport, 'height', { configurable: true, get: () => seen });
        window.visualViewport.dispatchEvent(new Event('resize'));
      }, height - keyboard);
      await page.waitForFunction(() => document.documentElement.classList.contains('fit-visual-viewport'));
      const body = await page.evaluate(() => document.body.getBoundingClientRect().height);
      assert.equal(body, height - keyboard, 'the page takes the part the keyboard leaves');
      const seen = await waitUntilSeen(page, 'the page covered');
      assert.equal(seen.line, line, 'the cursor stayed on its line');
      const fits = await page.evaluate(() => document.getElementById('workspace-view').getBoundingClientRect().bottom);
      assert.ok(fits <= height - keyboard + 0.5, `the workspace ends above the keyboard: ${fits}`);

      // The keyboard goes: the page takes the whole screen again.
      await page.evaluate(() => {
        delete window.visualViewport.height;
        window.visualViewport.dispatchEvent(new Event('resize'));
      });
      await page.waitForFunction(() => !document.documentElement.classList.contains('fit-visual-viewport'));
      assert.equal(await page.evaluate(() => document.body.getBoundingClientRect().height), height);
    });
  });
}

// [toggles tapped in turn, the editor's row and the preview's row as shares of the main row]
const portraitToggles = [
  [[], 0.5, 0.5],
  [['#btn-toggle-preview'], 1, 0],
  [['#btn-toggle-editor-view'], 1 / 3, 2 / 3],
  [['#btn-toggle-editor-view', '#btn-toggle-sidebar'], 1 / 3, 2 / 3],
];

test('iPad portrait: the column toggles shrink rows, and the hidden ones give their room away', async () => {
  const tablet = tablets[0];
  await withTablet(tablet, PROJECT, async ({ page }) => {
    for (const [toggles, editorShare, previewShare] of portraitToggles) {
      const at = toggles.join(' + ') || 'nothing hidden';
      for (const toggle of toggles) await page.tap(toggle);
      const size = await settled(page, () =>
        page.evaluate(() => {
          const height = (selector) => document.querySelector(selector).getBoundingClientRect().height;
          return { main: height('.workspace-main'), editor: height('#editor-panel'), right: height('.workspace-right') };
        }),
      );
      assert.ok(Math.abs(size.editor / size.main - editorShare) < 0.02, `${at}: editor row ${size.editor} of ${size.main} px`);
      assert.ok(Math.abs(size.right / size.main - previewShare) < 0.02, `${at}: preview row ${size.right} of ${size.main} px`);
      // Back as it was for the next row of the table.
      for (const toggle of [...toggles].reverse()) await page.tap(toggle);
    }
  });
});

test('iPad portrait: pinch-zoom leaves the layout as it was', async () => {
  const tablet = tablets[0];
  await withTablet(tablet, PROJECT, async ({ page }) => {
    const cdp = await page.context().newCDPSession(page);
    const before = await settled(page, layout);
    await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 2 });
    await page.waitForFunction(() => visualViewport.scale > 1.9);
    const zoomed = await settled(page, layout);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('fit-visual-viewport')), false, 'zoom is no keyboard');
    assert.deepEqual(zoomed, before, 'zoomed in, the layout is unchanged');
    await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 1 });
    await page.waitForFunction(() => visualViewport.scale === 1);
    assert.deepEqual(await settled(page, layout), before, 'zoomed out again, the layout is unchanged');
  });
});
