// Words and places on the browser road: no label breaks inside a word at the common screen
// sizes, the folder modal closes with its own button, the history's one-column comparison
// names its sides as drawn, and a preview tab whose app is gone says so in plain Korean.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser, withPage } from './browser-harness.js';
import { openProjectFolder, typeAtEnd, withProject } from './editor-steps.js';
import { brokenWords } from './word-breaks.js';

after(closeSharedBrowser);

const sizes = [
  { width: 1366, height: 768 },
  { width: 1024, height: 600 },
  { width: 980, height: 760 },
];

test('no label breaks inside a word, on the home view and in the workspace, at each size', async () => {
  await withProject('word-breaks', { 'index.html': '<p>hi</p>', 'style.css': 'p {}' }, async ({ page }) => {
    for (const size of sizes) {
      await page.setViewportSize(size);
      // The columns animate their widths.
      await page.waitForTimeout(400);
      assert.deepEqual(await page.evaluate(brokenWords), [], `workspace at ${size.width}×${size.height}`);
    }
    await page.click('#btn-back-home');
    await page.waitForSelector('#home-view:not(.hidden)');
    for (const size of sizes) {
      await page.setViewportSize(size);
      await page.waitForTimeout(200);
      assert.deepEqual(await page.evaluate(brokenWords), [], `home at ${size.width}×${size.height}`);
    }
  });
});

test('the folder modal has a close button that closes it and gives the focus back', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    await page.click('#btn-open-folder');
    await page.waitForSelector('#modal-confirm');
    assert.equal(await page.textContent('#modal-close'), '닫기');
    await page.click('#modal-close');
    assert.equal(await page.locator('#modal-confirm').count(), 0, 'the modal is gone');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'btn-open-folder');
    assert.ok(await page.isVisible('#home-view'));
    assert.deepEqual(dialogs, []);
  });
});

test('in one column the history comparison says 위 and 아래, side by side 왼쪽 and 오른쪽', async () => {
  await withProject('history-columns', { 'index.html': 'one' }, async ({ page }) => {
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, ' two');
    await page.keyboard.press('Control+s');
    await typeAtEnd(page, ' three');
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.click('#btn-file-history');
    await page.click('#history-list .history-item >> nth=0');
    await page.waitForFunction(() => document.getElementById('history-status').textContent.includes('·'));
    assert.match(await page.textContent('#history-status'), /^왼쪽: .+ 버전 · 오른쪽: 지금 에디터의 코드$/);
    await page.setViewportSize({ width: 700, height: 600 });
    await page.waitForFunction(() => document.getElementById('history-status').textContent.startsWith('위:'));
    assert.match(await page.textContent('#history-status'), /^위: .+ 버전 · 아래: 지금 에디터의 코드$/);
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.waitForFunction(() => document.getElementById('history-status').textContent.startsWith('왼쪽:'));
  });
});

test('a preview tab left open after its app is gone says to go back to the app', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page, context } = session;
    await openProjectFolder(session, 'orphan-tab', { 'index.html': '<p>hi</p>' });
    const address = await page.evaluate(() => new URL('virtual-server/index.html', location.href).href);
    const tab = await context.newPage();
    await page.close();
    const response = await tab.goto(address);
    assert.equal(response.status(), 404);
    assert.equal(
      (await tab.textContent('body')).trim(),
      '이 미리보기는 톨라미 스쿨 앱이 열려 있을 때만 보여요. 톨라미 스쿨 앱으로 돌아가서 [미리보기 새 창]을 다시 눌러 주세요.',
    );
  });
});
