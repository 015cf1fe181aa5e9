// The preview console keeps its newest 1,000 entries: a preview that logs on every tick does
// not grow it without end. One line on top says how many older entries were dropped, and
// copying copies what is shown, that line included.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './editor-steps.js';
import { withPreviewProject } from './preview-helpers.js';

const KEPT = 1000;

// Logs the numbers from..to inside the preview frame, through its console bridge.
async function logInFrame(frame, from, to) {
  await frame.evaluate(
    ([first, last]) => {
      for (let number = first; number <= last; number += 1) console.log(`n${number}`);
    },
    [from, to],
  );
}

const shownConsole = (page) =>
  page.$eval('#console-logs', (logs) => ({
    children: [...logs.children].map((child) => [child.className, child.innerText]),
    entries: logs.querySelectorAll('.log-item').length,
  }));

async function waitForLast(page, text) {
  await waitFor(
    async () => (await page.$eval('#console-logs', (logs) => logs.lastElementChild?.innerText ?? '')) === text,
    `the last entry "${text}"`,
  );
}

// The run's separator is the first entry, and counts like any other.
// [numbers logged so far, expected dropped line (null: none), first kept number]
const steps = [
  [KEPT - 1, null, 1],
  [KEPT, '이전 기록 1개는 지웠습니다.', 1],
  [KEPT + 1, '이전 기록 2개는 지웠습니다.', 2],
  [3 * KEPT + 500, `이전 기록 ${2 * KEPT + 501}개는 지웠습니다.`, 2 * KEPT + 501],
];

test('the console keeps the newest 1,000 entries under one line counting the dropped ones', async () => {
  await withPreviewProject({ 'index.html': '<p>quiet</p>' }, async ({ page, frame }) => {
    let logged = 0;
    for (const [total, droppedLine, firstKept] of steps) {
      await logInFrame(frame(), logged + 1, total);
      logged = total;
      await waitForLast(page, `📢 n${total}`);
      const { children, entries } = await shownConsole(page);
      assert.equal(entries, Math.min(total, KEPT), `entries kept after ${total} logs`);
      const dropped = children.filter(([className]) => className === 'log-dropped');
      if (droppedLine === null) {
        assert.deepEqual(dropped, [], `no dropped line after ${total} logs`);
        assert.equal(children[0][0], 'log-run', 'the run separator on top');
        assert.equal(children[1][1], `📢 n${firstKept}`);
      } else {
        assert.deepEqual(children[0], ['log-dropped', droppedLine], `the dropped line on top after ${total} logs`);
        assert.equal(dropped.length, 1, 'one dropped line only');
        assert.equal(children[1][1], `📢 n${firstKept}`, `oldest kept entry after ${total} logs`);
      }
      assert.equal(children.at(-1)[1], `📢 n${total}`);
    }
  });
});

test('copying copies the dropped line and the kept entries; clearing starts the count again', async () => {
  await withPreviewProject({ 'index.html': '<p>quiet</p>' }, async ({ page, context, url, frame }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url });
    await logInFrame(frame(), 1, KEPT + 5);
    await waitForLast(page, `📢 n${KEPT + 5}`);

    await page.click('#btn-copy-console');
    await waitFor(async () => (await page.textContent('#btn-copy-console')) === '복사됨', '"복사됨"');
    const copied = (await page.evaluate(() => navigator.clipboard.readText())).split('\n');
    assert.equal(copied.length, KEPT + 1, 'the dropped line and 1,000 entries');
    assert.equal(copied[0], '이전 기록 6개는 지웠습니다.', 'the separator and five entries');
    assert.equal(copied[1], '📢 n6');
    assert.equal(copied.at(-1), `📢 n${KEPT + 5}`);

    await page.click('#btn-clear-console');
    assert.equal(await page.locator('#console-logs > *').count(), 0, 'clearing removes the dropped line too');
    await logInFrame(frame(), 1, KEPT + 1);
    await waitForLast(page, `📢 n${KEPT + 1}`);
    const { children } = await shownConsole(page);
    assert.deepEqual(children[0], ['log-dropped', '이전 기록 1개는 지웠습니다.'], 'the count starts from zero');
    assert.equal(children.length, KEPT + 1);
  });
});
