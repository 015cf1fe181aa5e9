// WCAG 2.1 A and AA in the desktop window: axe-core, injected through WebDriver, finds no
// violation in any view of the page as WebKitGTK draws it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { clickElement, launchApp, pageEval, waitForPageReady, waitForPageSignal } from './desktop-harness.js';
import { axeViolations, describeViolations } from './accessibility.js';
import { a11yProject, a11yViews } from './accessibility-views.js';

test('axe finds no WCAG 2.1 A or AA violation in any view of the page (window)', async (t) => {
  const project = mkdtempSync(join(tmpdir(), 'tolami-a11y-'));
  for (const [path, content] of Object.entries(a11yProject)) {
    mkdirSync(dirname(join(project, path)), { recursive: true });
    writeFileSync(join(project, path), content);
  }
  // One run of axe keeps the page's thread busy for seconds on a loaded machine; the watchdog
  // would take that for a hung page and end it.
  const app = await launchApp({ folderToPick: project, env: { TOLAMI_TEST_HANG_MS: '60000' } });
  try {
    const { session } = app;
    await waitForPageReady(session);
    const road = {
      click: (selector) => clickElement(session, selector),
      evaluate: (fn, arg) => pageEval(session, fn, arg),
      waitFor: (fn, arg) => waitForPageSignal(session, fn, { args: [arg], timeout: 20000 }),
      // The folder dialog answers with the project through the launch's test seam.
      pickFolder: async () => {},
    };
    for (const view of a11yViews) {
      await t.test(view.name, async () => {
        await view.reach(road);
        const violations = await axeViolations(road.evaluate);
        assert.deepEqual(violations.map(({ id }) => id), [], describeViolations(violations));
      });
    }
  } finally {
    await app.quit();
    rmSync(project, { recursive: true, force: true });
  }
});
