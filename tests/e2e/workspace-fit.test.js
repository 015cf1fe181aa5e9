// The workspace fits its window, on both roads: at the window's default size (980×760) and
// at its minimum (860×640) the editor column keeps room for code, nothing in the sidebar runs
// past its edge, and the preview frame keeps the pupil's chosen size but is drawn scaled to
// fit its column. Above 1180 px the columns are as they were. On small screens (a netbook's
// 1024×600, below the window's minimum, and a laptop's 1366×768; Chromium) the header keeps to
// two rows, the console shows five lines and the frame is drawn whole above it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { onEachRoad } from './roads.js';
import { settledRead } from './views.js';

const INDEX = '<!doctype html><html><body><p id="size"></p></body></html>';

// [viewport, least editor width, whether the frame is drawn scaled down]
const viewports = [
  [{ width: 980, height: 760 }, 400, true],
  [{ width: 860, height: 640 }, 320, true],
  [{ width: 1181, height: 900 }, 0, false],
  [{ width: 1600, height: 1100 }, 0, false],
];

// Runs in the page.
function measure() {
  const rect = (element) => element.getBoundingClientRect();
  const sidebar = document.getElementById('sidebar-panel');
  const sidebarRight = rect(sidebar).right;
  const overflowing = [...sidebar.querySelectorAll('*')]
    .filter((element) => rect(element).width > 0 && rect(element).right > sidebarRight + 0.5)
    .map((element) => element.id || element.textContent.trim().slice(0, 20));
  const right = document.querySelector('.workspace-right');
  const shell = document.querySelector('.preview-frame-shell');
  const frame = document.getElementById('preview-frame');
  return {
    editor: rect(document.getElementById('editor-panel')).width,
    sidebarScrolls: sidebar.scrollWidth > sidebar.clientWidth,
    overflowing,
    rightColumn: rect(right).width,
    columnStyle: right.style.width,
    rightEdge: rect(right).right,
    shell: [rect(shell).width, rect(shell).height],
    drawnFrame: [rect(frame).width, rect(frame).height, rect(frame).right],
    label: document.getElementById('preview-size-label').textContent,
  };
}

const insideFrame = () => [window.innerWidth, window.innerHeight];

// A script error, so that the console holds an explanation the pupil must be able to read.
const FAILING_INDEX = '<!doctype html><html><body><p>x</p><script>undefinedThing();</script></body></html>';
// A pupil's folder name longer than the header has room for.
const LONG_NAME = '우리반-과학-발표-프로젝트-최종-진짜-최종-수정본-2학기';

// Runs in the page.
function measureSmallScreen() {
  const rect = (element) => element.getBoundingClientRect();
  // Header rows: the tops of its visible items, those closer than half a button apart
  // being one row.
  const items = [...document.querySelectorAll('.workspace-header .header-group > *')].filter(
    (element) => rect(element).width > 0,
  );
  const half = rect(document.getElementById('btn-back-home')).height / 2;
  const tops = items.map((element) => rect(element).top).sort((a, b) => a - b);
  const rows = tops.filter((top, index) => index === 0 || top - tops[index - 1] > half).length;

  const logs = document.getElementById('console-logs');
  const logStyle = getComputedStyle(logs);
  const logRoom = logs.clientHeight - parseFloat(logStyle.paddingTop) - parseFloat(logStyle.paddingBottom);
  const consoleTop = rect(document.querySelector('.console-panel')).top;

  const section = rect(document.querySelector('.preview-viewport-section'));
  const frame = rect(document.getElementById('preview-frame'));
  const shellBottom = Math.max(
    rect(document.querySelector('.preview-frame-shell')).bottom,
    rect(document.getElementById('preview-resize-handle')).bottom,
  );
  // What a pupil sees of the frame: inside its section, above the console and the window's edge.
  const visibleTop = Math.max(frame.top, section.top, 0);
  const visibleBottom = Math.min(frame.bottom, section.bottom, consoleTop, window.innerHeight);

  const explanations = [...logs.querySelectorAll('.log-explain')];
  const last = explanations.at(-1);
  return {
    rows,
    titleShortened: document.getElementById('project-title').scrollWidth > document.getElementById('project-title').clientWidth,
    consoleLines: logRoom / parseFloat(logStyle.lineHeight),
    visibleFrame: Math.max(0, visibleBottom - visibleTop),
    frameBelowConsole: shellBottom - consoleTop,
    explanationShown: Boolean(last) && rect(last).top >= rect(logs).top - 0.5 && rect(last).bottom <= rect(logs).bottom + 0.5,
    label: document.getElementById('preview-size-label').textContent,
  };
}

// [viewport, least visible frame height, whether the header shortens a long project name]
const smallScreens = [
  [{ width: 1024, height: 600 }, 240, true],
  [{ width: 1366, height: 768 }, 240, false],
];

onEachRoad('the workspace fit', (road) => {
  test('at each window size the editor keeps its room, the sidebar fits and the frame keeps its size', async () => {
    const project = await road.openProject('fit', { 'index.html': INDEX });
    try {
      for (const [viewport, leastEditor, scaled] of viewports) {
        const at = `${viewport.width}×${viewport.height}`;
        await project.setViewSize(viewport.width, viewport.height);
        const size = await settledRead(project, measure);
        assert.ok(size.editor >= leastEditor, `${at}: editor ${size.editor} px, expected at least ${leastEditor}`);
        assert.deepEqual(size.overflowing, [], `${at}: sidebar elements past its edge`);
        assert.equal(size.sidebarScrolls, false, `${at}: the sidebar scrolls sideways`);
        assert.equal(size.label, '360 x 520', `${at}: the label shows the chosen size`);
        // The frame inside the shell's 1 px border: 358 × 518 at the chosen 360 × 520.
        assert.deepEqual(await project.frameEvaluate(insideFrame), [358, 518], `${at}: the page inside lays out at the chosen size`);
        assert.ok(size.drawnFrame[2] <= size.rightEdge + 0.5, `${at}: the frame is drawn inside its column`);
        if (scaled) {
          assert.ok(size.drawnFrame[0] < 360, `${at}: the frame drawn scaled down (${size.drawnFrame[0]} px)`);
          assert.ok(Math.abs(size.drawnFrame[0] / size.drawnFrame[1] - 358 / 518) < 0.01, `${at}: the drawn frame keeps the chosen proportions`);
          assert.ok(size.rightColumn <= (viewport.width - 240) * 0.4 + 0.5, `${at}: right column ${size.rightColumn} px, at most 40% of the workspace`);
        } else {
          assert.deepEqual(size.drawnFrame.slice(0, 2), [358, 518], `${at}: the frame at its own size`);
          assert.deepEqual(size.shell, [360, 520], `${at}: the shell with its border`);
          assert.equal(size.rightColumn, 460, `${at}: the right column as before`);
        }
      }
    } finally {
      await project.close();
    }
  });

  test('in a narrow window a wide chosen size is kept and drawn scaled inside the column', async () => {
    const project = await road.openProject('fit-wide', { 'index.html': INDEX });
    try {
      await project.setViewSize(980, 760);
      await project.click('#preview-preset-web');
      const size = await settledRead(project, measure);
      assert.equal(size.label, '820 x 560');
      assert.deepEqual(await project.frameEvaluate(insideFrame), [818, 558]);
      assert.ok(size.drawnFrame[0] < size.rightColumn, `drawn ${size.drawnFrame[0]} px in a ${size.rightColumn} px column`);
      assert.ok(size.drawnFrame[2] <= size.rightEdge + 0.5, 'drawn inside the column');
      assert.ok(size.editor >= 400, `editor ${size.editor} px`);
    } finally {
      await project.close();
    }
  });

  // A netbook's 600 px is below the window's least height.
  if (road.name !== 'browser') return;
  test('on small screens the header keeps to two rows, the console shows five lines and the frame is whole above it', async () => {
    const project = await road.openProject('fit-small', { 'index.html': FAILING_INDEX });
    try {
      await project.evaluate((name) => {
        document.getElementById('project-title').textContent = name;
      }, LONG_NAME);
      // The explanation arrives in the larger window the page opened in; made smaller, the
      // console keeps its end in view.
      await project.waitFor(() => document.querySelector('#console-logs .log-explain'));
      for (const [viewport, leastFrame, shortensName] of smallScreens) {
        const at = `${viewport.width}×${viewport.height}`;
        await project.setViewSize(viewport.width, viewport.height);
        const size = await settledRead(project, measureSmallScreen);
        assert.ok(size.rows <= 2, `${at}: the header takes ${size.rows} rows`);
        assert.ok(size.consoleLines >= 5, `${at}: the console shows ${size.consoleLines.toFixed(2)} lines`);
        assert.ok(size.visibleFrame >= leastFrame, `${at}: ${size.visibleFrame} px of the frame visible`);
        assert.ok(size.frameBelowConsole <= 0.5, `${at}: the frame runs ${size.frameBelowConsole} px under the console`);
        assert.equal(size.explanationShown, true, `${at}: the error's explanation is shown whole`);
        if (shortensName) assert.equal(size.titleShortened, true, `${at}: the long project name is shortened`);
        assert.equal(size.label, '360 x 520', `${at}: the chosen size is kept`);
        assert.deepEqual(await project.frameEvaluate(insideFrame), [358, 518], `${at}: the page inside lays out at the chosen size`);
      }
    } finally {
      await project.close();
    }
  });
});
