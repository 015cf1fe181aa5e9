// The workspace fits the real window: at its default size (980×760) and at its minimum
// (860×640) the editor column keeps room for code and nothing in the sidebar runs past it.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { launchApp, openFolderThroughModal, pageEval, waitForPageSignal } from './desktop-harness.js';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const measure = (session) =>
  pageEval(session, () => {
    const rect = (element) => element.getBoundingClientRect();
    const sidebar = document.getElementById('sidebar-panel');
    const sidebarRight = rect(sidebar).right;
    return {
      viewport: [window.innerWidth, window.innerHeight],
      editor: rect(document.getElementById('editor-panel')).width,
      overflowing: [...sidebar.querySelectorAll('*')]
        .filter((element) => rect(element).width > 0 && rect(element).right > sidebarRight + 0.5)
        .map((element) => element.id || element.textContent.trim().slice(0, 20)),
      sidebarScrolls: sidebar.scrollWidth > sidebar.clientWidth,
      label: document.getElementById('preview-size-label').textContent,
    };
  });

// The columns animate their widths: measure once two readings agree.
async function settledMeasure(session) {
  let last = null;
  for (let attempt = 0; attempt < 40; attempt += 1) {
    await sleep(150);
    const now = await measure(session);
    if (last && JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

test('in the window at its default and minimum sizes the editor keeps its room and the sidebar fits', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'tolami-fit-'));
  const project = join(scratch, 'project');
  mkdirSync(project);
  writeFileSync(join(project, 'index.html'), '<p>fit</p>');
  const app = await launchApp({ folderToPick: project });
  try {
    const { session } = app;
    await openFolderThroughModal(session);
    await waitForPageSignal(session, () => !document.getElementById('workspace-view').classList.contains('hidden'));

    // [the page's viewport, least editor width]; the window opens at the first.
    const sizes = [
      [[980, 760], 400],
      [[860, 640], 320],
    ];
    for (const [[width, height], leastEditor] of sizes) {
      const at = `${width}×${height}`;
      const current = await measure(session);
      if (current.viewport[0] !== width || current.viewport[1] !== height) {
        await session.setWindowRect(null, null, width, height);
        await waitForPageSignal(
          session,
          (size) => window.innerWidth === size[0] && window.innerHeight === size[1],
          { args: [[width, height]] },
        );
      }
      const size = await settledMeasure(session);
      assert.deepEqual(size.viewport, [width, height], at);
      assert.ok(size.editor >= leastEditor, `${at}: editor ${size.editor} px, expected at least ${leastEditor}`);
      assert.deepEqual(size.overflowing, [], `${at}: sidebar elements past its edge`);
      assert.equal(size.sidebarScrolls, false, `${at}: the sidebar scrolls sideways`);
      assert.equal(size.label, '360 x 520', `${at}: the label shows the chosen size`);
    }
  } finally {
    await app.quit();
    rmSync(scratch, { recursive: true, force: true });
  }
});
