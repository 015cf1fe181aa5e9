// Typing into the locked editor says why nothing happens without covering a control, on both
// roads: with the line shown, every button of the editor's toolbar is what lies at its own
// centre; a real click on 코드 수정 (which refuses a covered element) and a mouse press at its
// centre each unlock the editor at once and take the line away; any other click takes the
// line away and leaves the editor locked.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { onEachRoad } from './roads.js';
import { messages } from './views.js';

const lines = Array.from({ length: 30 }, (_, index) => `<p>${index + 1}</p>`).join('\n');

// Ids of the toolbar's visible buttons whose centre is covered by something else.
function coveredControls() {
  return [...document.querySelectorAll('.editor-tabbar button, .workspace-header button')]
    .filter((button) => button.getClientRects().length > 0)
    .filter((button) => {
      const box = button.getBoundingClientRect();
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return !button.contains(top);
    })
    .map((button) => button.id);
}

const lockState = (project) =>
  project.evaluate(() => ({
    button: document.getElementById('btn-toggle-edit').textContent,
    hintShown: !document.getElementById('editor-locked-hint').classList.contains('hidden'),
    readOnly: window.monaco.editor.getEditors()[0].getOption(window.monaco.editor.EditorOption.readOnly),
  }));

onEachRoad('the locked hint', (road) => {
  let project;
  before(async () => {
    project = await road.openProject('locked-hint', { 'index.html': lines });
  });
  after(() => project?.close());

  // On the first line, where a message above the cursor would reach the toolbar.
  async function typeIntoLockedEditor() {
    await project.click('#monaco-editor-container .view-line');
    await project.evaluate(() => {
      const editor = window.monaco.editor.getEditors()[0];
      editor.setPosition({ lineNumber: 1, column: 1 });
      editor.focus();
    });
    await project.type('a');
    await project.waitFor(() => !document.getElementById('editor-locked-hint').classList.contains('hidden'));
    assert.equal(await project.evaluate(() => document.getElementById('editor-locked-hint').textContent), messages.typingWhileLocked);
  }

  test('the locked hint covers no control and lets pointers through', async () => {
    await typeIntoLockedEditor();
    assert.equal(await project.evaluate(() => getComputedStyle(document.getElementById('editor-locked-hint')).pointerEvents), 'none');
    assert.deepEqual(await project.evaluate(coveredControls), [], 'controls covered while the hint shows');
    assert.equal(
      await project.evaluate(() => [...document.querySelectorAll('.monaco-editor-overlaymessage')].filter((message) => message.getClientRects().length > 0).length),
      0,
      "the editor's own message",
    );
  });

  const clicks = [
    ['a real click', (selector) => project.click(selector)],
    ['a mouse press at the centre', (selector) => project.clickAtCentre(selector)],
  ];
  for (const [how, click] of clicks) {
    test(`with the locked hint shown, ${how} on 코드 수정 unlocks the editor`, async () => {
      await typeIntoLockedEditor();
      await click('#btn-toggle-edit');
      assert.deepEqual(await lockState(project), { button: messages.lockButton, hintShown: false, readOnly: false }, 'one click unlocked the editor');
      // Locked again (nothing was typed) for the next case.
      await project.click('#btn-toggle-edit');
      assert.deepEqual(await lockState(project), { button: messages.unlockButton, hintShown: false, readOnly: true });
    });
  }

  test('the hint goes away on the next click anywhere, and the editor stays locked', async () => {
    await typeIntoLockedEditor();
    await project.clickAtCentre('#project-title');
    await project.waitFor(() => document.getElementById('editor-locked-hint').classList.contains('hidden'));
    assert.deepEqual(await lockState(project), { button: messages.unlockButton, hintShown: false, readOnly: true });
  });
});
