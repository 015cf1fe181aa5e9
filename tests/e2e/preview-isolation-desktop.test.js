// A project from someone else, previewed in the desktop window, where the host answers the
// preview under an origin of its own (tolami://preview-…): each thing its page script tries against the app page and
// the host's bridge is a row that must be refused; the pupil's own storage works in the
// preview's origin, and forged console lines from a frame inside the preview are dropped.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { frameEval, launchApp, openFolderThroughModal, pageEval, waitForFrameSignal, waitForPageSignal } from './desktop-harness.js';
import { writeProject } from './launcher-steps.js';
import { appAttempts, hostilePage, ownStorage } from './hostile-project.js';
import { DESKTOP_PREVIEW_ORIGIN_PREFIX } from '../../web/src/base/preview-settings.js';
import { messages } from './views.js';

// The name of the script message handler the window's bridge once had: it registers none now
// (the web extension defines the bridge in the app page alone), and a page must find none.
const bridgeHandler = 'tolamiBridge';

// What the hostile page tries here besides what it tries on every road: the host's bridge,
// through the app page and through its own window.
const attempts = [
  ...appAttempts,
  ["lists a folder through the app page's bridge", "return JSON.stringify(await top.__TOLAMI_HOST__.invoke('list_project_files', { folderPath: '/' }));"],
  ['lists a folder through a bridge of its own window', `
    const host = window.__TOLAMI_HOST__ || window.tolamiHost;
    if (host) return JSON.stringify(await host.invoke('list_project_files', { folderPath: '/' }));
    // The host's handler by its name (the window's messageHandlers lists none).
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.${bridgeHandler};
    if (!handler) throw new Error('no bridge here');
    return String(await handler.postMessage({ command: 'list_project_files', args: { folderPath: '/' } }));`],
];

const forgeScript = `
window.forge = () => new Promise((resolve) => {
  window.addEventListener('message', (event) => {
    if (event.data !== 'forged') return;
    console.log('forgeries-sent');
    resolve();
  });
  const inner = document.createElement('iframe');
  inner.srcdoc = '<script>' +
    'parent.parent.postMessage({ type: "IFRAME_CONSOLE_LOG", data: "FORGED from a frame" }, "*");' +
    'parent.parent.postMessage({ type: "IFRAME_SAVE_SHORTCUT" }, "*");' +
    'parent.postMessage("forged", "*");<\\/script>';
  document.body.append(inner);
});`;

const consoleTexts = () => [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText);

describe('a hostile project in the desktop window', () => {
  let app;
  let scratch;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-hostile-'));
    const project = join(scratch, 'hostile');
    writeProject(project, {
      'index.html': hostilePage([...attempts, ...ownStorage], forgeScript),
      'style.css': 'h1 { color: rgb(0, 0, 255); }',
    });
    app = await launchApp({ folderToPick: project });
    await openFolderThroughModal(app.session);
    await waitForFrameSignal(app.session, () => document.title === 'tried');
  });

  after(async () => {
    await app?.quit();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test("the preview runs in its own origin and every reach into the app or the host is refused", async () => {
    assert.ok((await frameEval(app.session, () => location.origin)).startsWith(DESKTOP_PREVIEW_ORIGIN_PREFIX));
    const results = await frameEval(app.session, () => window.results);
    for (const [name] of attempts) {
      assert.ok(results[name]?.refused, `${name}: expected a refusal, got ${JSON.stringify(results[name])}`);
    }
    for (const [name, , expected] of ownStorage) {
      assert.deepEqual(results[name], { done: expected }, name);
    }
    const appPage = await pageEval(app.session, () => ({
      href: location.href,
      workspace: !document.getElementById('workspace-view').classList.contains('hidden'),
    }));
    assert.deepEqual(appPage, { href: 'tolami://app/index.html', workspace: true }, 'the app page is its own');
  });

  test('forged console lines and save keys from a frame inside the preview are dropped', async () => {
    await frameEval(app.session, () => window.forge());
    await waitForPageSignal(app.session, () =>
      [...document.querySelectorAll('#console-logs .log-item')].some((item) => item.innerText === '📢 forgeries-sent'),
    );
    const forged = (await pageEval(app.session, consoleTexts)).filter((text) => text.includes('FORGED'));
    assert.deepEqual(forged, []);
    assert.equal(await pageEval(app.session, () => document.getElementById('btn-save-file').textContent), messages.saveButton);
  });
});
