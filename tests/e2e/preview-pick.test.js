// "요소 찾기" on both roads: the pupil points at an element in the preview and the HTML that
// wrote it opens with its start tag selected; the click never reaches the page's own handlers,
// nothing is added to the pupil's page, Escape and a second press stop; on a page with
// mistakes the browser's own tree decides which start tag wrote what was clicked.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { BROKEN_INDEX, brokenPicks } from './pick-cases.js';
import { onEachRoad } from './roads.js';
import { fileList } from './views.js';
import { poll } from './wait.js';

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

const selected = (project) =>
  project.evaluate(() => {
    const editor = window.monaco.editor.getEditors()[0];
    return { file: document.getElementById('active-tab-name').textContent, text: editor.getModel().getValueInRange(editor.getSelection()) };
  });

const pick = (project) =>
  project.evaluate(() => ({
    pressed: document.getElementById('btn-pick-element').getAttribute('aria-pressed'),
    outline: !document.getElementById('pick-outline').classList.contains('hidden') && document.getElementById('pick-outline-tag').textContent,
  }));

// Points at `selector` until the page outlines it: the frame hears that picking started a
// moment after the press.
const pointAt = (project, selector) =>
  poll(async () => {
    await project.frameHover(selector);
    return (await pick(project)).outline;
  }, `the outline over ${selector}`);

onEachRoad('pointing at the preview', (road) => {
  test('a picked element opens its start tag; the page never sees the click; Escape and a second press stop', async () => {
    const project = await road.openProject('pick', { 'index.html': INDEX, 'style.css': 'h1 {}' });
    try {
      await project.waitForFrame(() => document.querySelector('li'));
      await fileList(project).open('style.css');
      const elementsBefore = await project.frameEvaluate(() => document.querySelectorAll('*').length);

      await project.click('#btn-pick-element');
      assert.equal((await pick(project)).pressed, 'true');
      assert.equal(await pointAt(project, 'h1'), 'h1');
      const box = await project.evaluate(() => document.getElementById('pick-outline').getBoundingClientRect().height);
      assert.ok(box > 10, `the outline has the heading's height: ${box}`);

      await project.frameClick('#go');
      await poll(async () => (await selected(project)).file === 'index.html', 'index.html in the editor');
      assert.deepEqual(await selected(project), { file: 'index.html', text: '<button id="go" onclick="window.clicks = (window.clicks || 0) + 1">' });
      assert.equal(await project.frameEvaluate(() => window.clicks), 0, "the page's handler did not run");
      assert.deepEqual(await pick(project), { pressed: 'false', outline: false });
      assert.equal(await project.frameEvaluate(() => document.querySelectorAll('*').length), elementsBefore, 'nothing added to the page');

      // An element a script made: its nearest ancestor written in the HTML.
      await project.click('#btn-pick-element');
      await pointAt(project, 'li');
      await project.frameClick('li');
      await poll(async () => (await selected(project)).text === '<ul id="list">', 'the list selected');

      // Escape stops; the next click is the page's again.
      await project.click('#btn-pick-element');
      await pointAt(project, 'h1');
      await project.press('Escape');
      await poll(async () => (await pick(project)).pressed === 'false', 'picking stopped by Escape');
      assert.equal((await pick(project)).outline, false);
      await project.frameClick('#go');
      assert.equal(await project.frameEvaluate(() => window.clicks), 1);

      // A second press stops too.
      await project.click('#btn-pick-element');
      await project.click('#btn-pick-element');
      assert.equal((await pick(project)).pressed, 'false');
      await project.frameClick('#go');
      assert.equal(await project.frameEvaluate(() => window.clicks), 2);
    } finally {
      await project.close();
    }
  });

  test('on a page with mistakes, a picked element opens the start tag that wrote it', async () => {
    const project = await road.openProject('pick-broken', { 'index.html': BROKEN_INDEX, 'style.css': 'p {}' });
    try {
      await project.waitForFrame(() => document.getElementById('go'));
      for (const [selector, startTag] of brokenPicks) {
        await fileList(project).open('style.css');
        await project.click('#btn-pick-element');
        await pointAt(project, selector);
        await project.frameClick(selector);
        await poll(async () => (await selected(project)).text === startTag, `${startTag} selected for ${selector}`);
        assert.deepEqual(await selected(project), { file: 'index.html', text: startTag }, selector);
      }
    } finally {
      await project.close();
    }
  });
});
