// Console explanations in Chromium: a plain Korean line under the common errors of the
// previewed page, each missing file named once per load (with the file in other letter case
// when there is one), as text, and copied with the rest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './editor-steps.js';
import { withPreviewProject } from './preview-helpers.js';
import { allShown, checkEntries, checkRuns, explainProject, explanationLines, readConsole } from './explain-cases.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function settledConsole(page, loads) {
  await waitFor(async () => allShown((await page.evaluate(readConsole)).entries, loads), `every entry ${loads} time(s)`, 20000);
  // late requests of the same load (a retried picture) would show up now
  await sleep(1000);
  return page.evaluate(readConsole);
}

test('errors get their explanation line and missing files their line, once per load, as text', async () => {
  await withPreviewProject(explainProject, async ({ page }) => {
    const first = await settledConsole(page, 1);
    checkEntries(assert, first.entries, 1);
    checkRuns(assert, first.rows, 1);
    assert.deepEqual(first.tags, ['br', 'button', 'div', 'span'], 'nothing from the page became markup');
    assert.deepEqual(first.explanations.sort(), [...explanationLines].sort());

    await page.click('#btn-refresh-preview');
    const second = await settledConsole(page, 2);
    checkEntries(assert, second.entries, 2);
    checkRuns(assert, second.rows, 2);
  });
});

test('copying the console copies the explanation and missing-file lines under their entries', async () => {
  await withPreviewProject(explainProject, async ({ page, context, url }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url });
    const { entries } = await settledConsole(page, 1);
    await page.click('#btn-copy-console');
    await waitFor(async () => (await page.textContent('#btn-copy-console')) === '복사됨', '"복사됨"');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    // The run's separator first, then the entries.
    assert.equal(copied.replace(/^── 다시 실행 \d\d:\d\d:\d\d ──\n/, ''), entries.map(([, text]) => text.trim()).join('\n'));
    const lines = copied.split('\n');
    for (const line of explanationLines) {
      const at = lines.indexOf(line);
      assert.ok(at > 0 && lines[at - 1].startsWith('❌ '), `"${line}" copied right under its error:\n${copied}`);
    }
    assert.ok(lines.includes("'img/cat.png' 파일은 있어요. 대소문자를 똑같이 써야 해요."), copied);
  });
});
