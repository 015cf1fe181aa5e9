// Words and places on both roads: no label breaks inside a word at the common screen sizes
// (the window's default and minimum sizes), the folder modal closes with its own button and
// gives the focus back, the history's comparison names its sides as drawn, and (Chromium) a
// preview tab whose app is gone says so in plain Korean.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { onEachRoad } from './roads.js';
import { classroomSizes, editor, layoutSettled, messages } from './views.js';
import { brokenWords } from './word-breaks.js';

const sizes = classroomSizes;

// A text of the page with one part that varies, as a pattern.
const pattern = (text, part) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(part, '.+')}$`);
const twoColumns = pattern(messages.historyComparing('TIME'), 'TIME');
const oneColumn = pattern(messages.historyComparingOneColumn('TIME'), 'TIME');

onEachRoad('words and places', (road) => {
  let project;
  before(async () => {
    project = await road.openProject('words', { 'index.html': 'one', 'style.css': 'p {}' });
  });
  after(() => project?.close());

  async function resize([width, height]) {
    await project.setViewSize(width, height);
    await layoutSettled(project);
  }

  test('no label breaks inside a word in the workspace at each size', async () => {
    for (const size of sizes[road.name]) {
      await resize(size);
      assert.deepEqual(await project.evaluate(brokenWords), [], `workspace at ${size.join('×')}`);
    }
    await resize(sizes[road.name][0]);
  });

  test('the history comparison names its sides as drawn', async () => {
    await editor(project).unlock();
    await editor(project).typeAtEnd(' two');
    await project.press('Control+s');
    await project.waitFor((text) => document.getElementById('btn-save-file').textContent === text, { args: [messages.saveButton] });
    await editor(project).typeAtEnd(' three');
    await project.click('#btn-file-history');
    await project.click('#history-list .history-item');
    // Down to one column in the browser's narrow viewport; the window's minimum decides there.
    const shapes = road.name === 'browser' ? [[1366, 768], [700, 600], [1366, 768]] : sizes.window;
    const seen = new Set();
    for (const size of shapes) {
      await resize(size);
      const shown = await project.waitFor(
        (two, one) => {
          const status = document.getElementById('history-status').textContent;
          const narrow = document.getElementById('history-diff').clientWidth < 700;
          return new RegExp(narrow ? one : two).test(status) && { status, narrow };
        },
        { args: [twoColumns.source, oneColumn.source] },
      );
      seen.add(shown.narrow);
    }
    if (road.name === 'browser') assert.deepEqual([...seen].sort(), [false, true], 'both layouts drawn');
    await project.click('#btn-history-close');
    await resize(sizes[road.name][0]);
  });

  test('on the home view no label breaks inside a word, and the folder modal closes with its own button', async () => {
    // Leaving with an unsaved edit asks first (accepted: the answer of every dialog here).
    const unsaved = (await project.evaluate(() => document.getElementById('btn-save-file').textContent)) === messages.saveButtonUnsaved;
    await project.click('#btn-back-home');
    await project.waitFor(() => !document.getElementById('home-view').classList.contains('hidden'));
    for (const size of sizes[road.name]) {
      await resize(size);
      assert.deepEqual(await project.evaluate(brokenWords), [], `home at ${size.join('×')}`);
    }
    await project.click('#btn-open-folder');
    await project.waitFor(() => document.getElementById('modal-close'));
    assert.equal(await project.evaluate(() => document.getElementById('modal-close').textContent), messages.folderModalClose);
    await project.click('#modal-close');
    assert.deepEqual(
      await project.evaluate(() => ({
        modal: Boolean(document.getElementById('modal-confirm')),
        focus: document.activeElement?.id,
        home: !document.getElementById('home-view').classList.contains('hidden'),
      })),
      { modal: false, focus: 'btn-open-folder', home: true },
    );
    await project.settled();
    assert.deepEqual(project.dialogs(), unsaved ? [{ type: 'confirm', message: messages.leaveWithUnsaved }] : []);
  });

  if (road.name !== 'browser') return;
  test('a preview tab left open after its app is gone says to go back to the app', async () => {
    const orphan = await road.openProject('orphan-tab', { 'index.html': '<p>hi</p>' });
    try {
      const { page } = orphan;
      const address = await orphan.evaluate(() => new URL('virtual-server/index.html', location.href).href);
      const tab = await page.context().newPage();
      await page.close();
      const response = await tab.goto(address);
      assert.equal(response.status(), 404);
      assert.equal((await tab.textContent('body')).trim(), messages.noVirtualServerClient);
    } finally {
      await orphan.close();
    }
  });
});
