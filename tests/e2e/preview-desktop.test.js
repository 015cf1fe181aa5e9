// The virtual server inside the desktop window, where WebKit refuses service workers and the
// host answers "/virtual-server/" itself, under the project's own preview origin (tolami://preview-…),
// by asking the main window's page: the same request table as in Chromium, the frame, and a
// request from a second (preview) window.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  frameEval,
  launchApp,
  openFolderThroughModal,
  openPreviewWindowByClick,
  pageEval,
  waitForFrameSignal,
  waitForPageSignal,
} from './desktop-harness.js';
import { writeProject } from './launcher-steps.js';
import { checkAnswer, fetchVirtualFiles, projectFiles, requestCases } from './preview-cases.js';
import { DESKTOP_PREVIEW_ORIGIN_PREFIX } from '../../web/src/base/preview-settings.js';
import { messages } from './views.js';

// In the preview frame's page.
const frameShowsData = () => document.getElementById('out')?.textContent === 'n=42';

describe('virtual server in the desktop window', () => {
  let app;
  let scratch;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-preview-'));
    const project = join(scratch, 'preview-project');
    writeProject(project, projectFiles);
    app = await launchApp({ folderToPick: project });
    await openFolderThroughModal(app.session);
    await waitForFrameSignal(app.session, frameShowsData);
  });

  after(async () => {
    await app?.quit();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test('the request table is answered as the worker answers it', async () => {
    const base = `${await frameEval(app.session, () => location.origin)}/`;
    const answers = await frameEval(app.session, fetchVirtualFiles, requestCases.map((testCase) => new URL(testCase.path, base).href));
    requestCases.forEach((testCase, index) => checkAnswer(assert, testCase, answers[index]));
  });

  test('the frame loads index.html with its bridges first; its fetch of a project file and its console output work', async () => {
    const frame = await pageEval(app.session, () => {
      const element = document.getElementById('preview-frame');
      return {
        src: element.getAttribute('src'),
        document: element.contentDocument === null ? 'out of reach' : 'reachable',
        address: document.getElementById('preview-address').value,
      };
    });
    // The project's own preview origin: the prefix and 16 hex digits of its folder's hash.
    assert.match(frame.src, /^tolami:\/\/preview-[0-9a-f]{16}\/virtual-server\/index\.html\?t=\d+$/);
    assert.equal(frame.document, 'out of reach', "the frame's document is not the page's to touch");
    const inFrame = await frameEval(app.session, () => ({
      origin: location.origin,
      scripts: [...document.scripts].map((script) => script.id),
    }));
    assert.deepEqual(inFrame, {
      // A custom scheme's origin is its scheme and host (Node's URL gives none for it).
      origin: /^tolami:\/\/[^/]+/.exec(frame.src)[0],
      scripts: ['tolami-console-bridge', 'tolami-hot-css-bridge', 'tolami-pick-bridge', 'tolami-quiet-dialogs-bridge', '', ''],
    });
    assert.equal(frame.address, messages.previewAddress);
    // the console bridge reaches the panel from this engine's frame too
    const entry = await waitForPageSignal(app.session, () =>
      [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText).find((text) => text.includes('loaded')),
    );
    assert.equal(entry, '📢 loaded {"n":42}');
  });

  test('an unsaved edit of a script reaches the frame on its reload, not a cached copy', async () => {
    const { session } = app;
    const frameTitle = () => document.title;
    assert.equal(await waitForFrameSignal(session, frameTitle), 'v1');
    await pageEval(session, () => {
      const row = [...document.querySelectorAll('#file-list .file-item')].find(
        (item) => item.querySelector('.file-name')?.textContent === 'script.js',
      );
      row.click();
    });
    await waitForPageSignal(session, () => window.monaco?.editor.getEditors()[0]?.getModel()?.getValue() === 'document.title = "v1";', {
    });
    await pageEval(session, () => {
      document.getElementById('btn-toggle-edit').click();
      const editor = window.monaco.editor.getEditors()[0];
      editor.setSelection(editor.getModel().getFullModelRange());
      editor.trigger('keyboard', 'type', { text: 'document.title = "v2";' });
    });
    assert.equal(await waitForFrameSignal(session, () => document.title === 'v2' && 'v2'), 'v2');
  });

  test('a preview window is served from the main window\'s files', async () => {
    const { session } = app;
    const main = await session.getWindowHandle();
    const preview = await openPreviewWindowByClick(session);
    await session.switchToWindow(preview);
    try {
      const href = await pageEval(session, () => location.href);
      assert.ok(href.startsWith(DESKTOP_PREVIEW_ORIGIN_PREFIX) && href.endsWith('/virtual-server/index.html'), href);
      assert.equal(await pageEval(session, () => window.opener), null, 'no hold on the app page');
      await waitForPageSignal(session, () => document.getElementById('out')?.textContent === 'n=42');
      assert.equal(await pageEval(session, () => fetch('data.json').then((response) => response.text())), '{"n": 42}');
    } finally {
      await session.closeWindow();
      await session.switchToWindow(main);
    }
  });
});
