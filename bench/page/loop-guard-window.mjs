// The window's half of loop-guard-engines.mjs: the same shapes in the desktop window's page
// (JavaScriptCore), through the test build's WebDriver. WebKit's page clock has whole
// milliseconds, so each shape runs WINDOW_SCALE (default 4) times its turns here.
import { launchApp, pageEval } from '../../tests/e2e/desktop-harness.js';
import { benchmarkCases, measureAlternating, pageBenchmark, printRow, rounds } from './loop-guard-shapes.mjs';

export async function inWindow() {
  const scale = Number(process.env.WINDOW_SCALE || 4);
  for (const { name, n: chromiumN, codes } of await benchmarkCases()) {
    const n = chromiumN * scale;
    const time = async (code) => {
      // A fresh window per measurement, as a fresh page in Chromium.
      const app = await launchApp();
      try {
        return await pageEval(app.session, pageBenchmark, { code, n, ...rounds });
      } finally {
        await app.quit();
      }
    };
    printRow('window', name, await measureAlternating(codes, time));
  }
}
