// Typing into the locked editor says why nothing happens without covering a control: with
// the line shown, every button of the editor's toolbar is what lies at its own centre, and a
// real mouse click at 코드 수정's centre unlocks the editor and takes the line away (browser
// road, Chromium; the window's twin is locked-hint-desktop.test.js).

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser } from './browser-harness.js';
import { withProject } from './editor-steps.js';

after(closeSharedBrowser);

const hint = '코드를 고치려면 먼저 [코드 수정] 버튼을 눌러 주세요.';

// Ids of the toolbar's visible buttons whose centre is covered by something else.
const coveredControls = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.editor-tabbar button, .workspace-header button')]
      .filter((button) => button.getClientRects().length > 0)
      .filter((button) => {
        const box = button.getBoundingClientRect();
        const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return !button.contains(top);
      })
      .map((button) => button.id),
  );

async function centreOf(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

test('the locked hint covers no control, and a real click on 코드 수정 unlocks the editor', async () => {
  const lines = Array.from({ length: 30 }, (_, index) => `<p>${index + 1}</p>`).join('\n');
  await withProject('locked-hint', { 'index.html': lines }, async ({ page }) => {
    // On the first line, where a message above the cursor would reach the toolbar.
    await page.click('#monaco-editor-container .view-line >> nth=0');
    await page.keyboard.press('Home');
    await page.keyboard.type('a');
    await page.waitForSelector('#editor-locked-hint:not(.hidden)');
    assert.equal(await page.textContent('#editor-locked-hint'), hint);
    assert.equal(
      await page.evaluate(() => getComputedStyle(document.getElementById('editor-locked-hint')).pointerEvents),
      'none',
    );
    assert.deepEqual(await coveredControls(page), [], 'controls covered while the hint shows');
    assert.equal(await page.locator('.monaco-editor-overlaymessage:visible').count(), 0, "the editor's own message");

    const [x, y] = await centreOf(page, '#btn-toggle-edit');
    await page.mouse.click(x, y);
    assert.equal(await page.textContent('#btn-toggle-edit'), '편집 잠그기', 'one click unlocked the editor');
    assert.ok(await page.isHidden('#editor-locked-hint'), 'the hint is gone after the click');
    assert.equal(await page.evaluate(() => window.monaco.editor.getEditors()[0].getOption(window.monaco.editor.EditorOption.readOnly)), false);
  });
});

test('the hint goes away on the next click anywhere', async () => {
  await withProject('locked-hint-away', { 'index.html': '<p>hi</p>' }, async ({ page }) => {
    await page.click('#monaco-editor-container .view-lines');
    await page.keyboard.type('b');
    await page.waitForSelector('#editor-locked-hint:not(.hidden)');
    const [x, y] = await centreOf(page, '#project-title');
    await page.mouse.click(x, y);
    await page.waitForSelector('#editor-locked-hint.hidden', { state: 'attached' });
    assert.equal(await page.textContent('#btn-toggle-edit'), '코드 수정', 'still locked');
  });
});
