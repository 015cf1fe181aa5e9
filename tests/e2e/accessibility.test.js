// WCAG 2.1 A and AA in Chromium: axe-core finds no violation in any view of the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fillOpfsFolder, usePickerFolder, withPage } from './browser-harness.js';
import { axeViolations, describeViolations } from './accessibility.js';
import { a11yProject, a11yViews } from './accessibility-views.js';

test('axe finds no WCAG 2.1 A or AA violation in any view of the page (Chromium)', async (t) => {
  await withPage({}, async ({ page }) => {
    const road = {
      click: (selector) => page.click(selector),
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      waitFor: (fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 }),
      pickFolder: async () => {
        await fillOpfsFolder(page, 'a11y', a11yProject);
        await usePickerFolder(page, 'a11y');
      },
    };
    for (const view of a11yViews) {
      await t.test(view.name, async () => {
        await view.reach(road);
        const violations = await axeViolations(road.evaluate);
        assert.deepEqual(violations.map(({ id }) => id), [], describeViolations(violations));
      });
    }
  });
});
