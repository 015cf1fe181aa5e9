// The loop guard's cost where pupils' pages run: the same loops, plain and guarded, as classic
// scripts of a real page, in Chromium (V8, the browser road) and in the desktop window
// (JavaScriptCore). Prints engine, shape, plain, guarded and their ratio; asserts nothing.
//   bench/page/loop-guard-engines.sh          (ENGINES=chromium or ENGINES=window for one)
//
// Each shape is run in rounds (a timer turn apart, as a game's frames are); the median round
// counts. Times are the page's own clock. The shapes: loop-guard-shapes.mjs.
import { createRequire } from 'node:module';

import { benchmarkCases, measureAlternating, pageBenchmark, printHeader, printRow, rounds } from './loop-guard-shapes.mjs';
import { inWindow } from './loop-guard-window.mjs';

const e2eRequire = createRequire(new URL('../../tests/e2e/package.json', import.meta.url));
const { chromium } = e2eRequire('playwright-core');

async function inChromium() {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    for (const { name, n, codes } of await benchmarkCases()) {
      // A fresh page per measurement: one shape's guard runtime never speeds up or slows down another's.
      const time = async (code, attempt = 1) => {
        const page = await browser.newPage();
        try {
          await page.setContent('<!doctype html><title>bench</title>');
          return await page.evaluate(pageBenchmark, { code, n, ...rounds });
        } catch (error) {
          // A renderer lost on a crowded machine: once more in a new page.
          if (attempt > 1) throw error;
          return time(code, attempt + 1);
        } finally {
          await page.close().catch(() => {});
        }
      };
      printRow('chromium', name, await measureAlternating(codes, time));
    }
  } finally {
    await browser.close();
  }
}

const engines = (process.env.ENGINES || 'chromium,window').split(',');
printHeader();
if (engines.includes('chromium')) await inChromium();
if (engines.includes('window')) await inWindow();
