// "요소 찾기" in Chromium: the pupil points at an element in the preview and the HTML that
// wrote it opens with its start tag selected; the click never reaches the page's own
// handlers, and nothing is added to the pupil's page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './editor-steps.js';
import { withPreviewProject } from './preview-helpers.js';
import { BROKEN_INDEX, brokenPicks } from './pick-cases.js';

const INDEX = [
  '<!doctype html>',
  '<html><head><title>pick</title></head>',
  '<body>',
  '<h1 class="title">쿠키 게임</h1>',
  '<button id="go" onclick="window.clicks = (window.clicks || 0) + 1">시작</button>',
  '<ul id="list"></ul>',
  '<script>',
  'window.clicks = 0;',
  'const item = document.createElement("li"); item.textContent = "스크립트가 만든 줄"; document.getElementById("list").append(item);',
  '</script>',
  '</body></html>',
].join('\n');

const selected = (page) =>
  page.evaluate(() => {
    const editor = window.monaco.editor.getEditors()[0];
    return { file: document.getElementById('active-tab-name').textContent, text: editor.getModel().getValueInRange(editor.getSelection()) };
  });

const pressed = (page) => page.getAttribute('#btn-pick-element', 'aria-pressed');

test('a picked element opens its start tag; the page never sees the click; Escape and a second press stop', async () => {
  await withPreviewProject({ 'index.html': INDEX, 'style.css': 'h1 {}' }, async ({ page, frame }) => {
    await page.click('#file-list .file-item:has(.file-name[title="style.css"])');
    const elementsBefore = await frame().evaluate(() => document.querySelectorAll('*').length);

    await page.click('#btn-pick-element');
    assert.equal(await pressed(page), 'true');
    await frame().hover('h1');
    await page.waitForSelector('#pick-outline:not(.hidden)');
    assert.equal(await page.textContent('#pick-outline-tag'), 'h1');
    const box = await page.$eval('#pick-outline', (outline) => outline.getBoundingClientRect().height);
    assert.ok(box > 10, `the outline has the heading's height: ${box}`);

    await frame().click('#go');
    await waitFor(async () => (await selected(page)).file === 'index.html', 'index.html in the editor');
    assert.deepEqual(await selected(page), { file: 'index.html', text: '<button id="go" onclick="window.clicks = (window.clicks || 0) + 1">' });
    assert.equal(await frame().evaluate(() => window.clicks), 0, "the page's handler did not run");
    assert.equal(await pressed(page), 'false');
    assert.equal(await page.isVisible('#pick-outline'), false);
    assert.equal(await frame().evaluate(() => document.querySelectorAll('*').length), elementsBefore, 'nothing added to the page');

    // An element a script made: its nearest ancestor written in the HTML.
    await page.click('#btn-pick-element');
    await frame().click('li');
    await waitFor(async () => (await selected(page)).text === '<ul id="list">', 'the list selected');

    // Escape in the frame stops; the next click is the page's again.
    await page.click('#btn-pick-element');
    await frame().hover('h1');
    await page.waitForSelector('#pick-outline:not(.hidden)');
    await page.keyboard.press('Escape');
    await waitFor(async () => (await pressed(page)) === 'false', 'picking stopped by Escape');
    assert.equal(await page.isVisible('#pick-outline'), false);
    await frame().click('#go');
    assert.equal(await frame().evaluate(() => window.clicks), 1);

    // A second press stops too.
    await page.click('#btn-pick-element');
    await page.click('#btn-pick-element');
    assert.equal(await pressed(page), 'false');
    await frame().click('#go');
    assert.equal(await frame().evaluate(() => window.clicks), 2);
  });
});

test('on a page with mistakes, a picked element opens the start tag that wrote it', async () => {
  await withPreviewProject({ 'index.html': BROKEN_INDEX, 'style.css': 'p {}' }, async ({ page, frame }) => {
    for (const [selector, startTag] of brokenPicks) {
      await page.click('#file-list .file-item:has(.file-name[title="style.css"])');
      await waitFor(async () => (await selected(page)).file === 'style.css', 'style.css in the editor');
      await page.click('#btn-pick-element');
      await frame().click(selector);
      await waitFor(async () => (await selected(page)).text === startTag, `${startTag} selected for ${selector}`);
      assert.deepEqual(await selected(page), { file: 'index.html', text: startTag }, selector);
    }
  });
});
