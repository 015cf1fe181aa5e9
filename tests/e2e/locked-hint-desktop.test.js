// The locked hint in the window: with it shown, WebDriver's element click on 코드 수정 (which
// refuses a covered element) and a pointer press at the button's centre each unlock the
// editor at once.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { pageEval, waitForPageSignal } from './desktop-harness.js';
import { openWindowProject, pointerClickAtCentre, typeKeys, webDriverClick } from './window-steps.js';

const lines = Array.from({ length: 30 }, (_, index) => `<p>${index + 1}</p>`).join('\n');
let opened;

before(async () => {
  opened = await openWindowProject('locked-hint', { 'index.html': lines });
});
after(() => opened?.close());

async function typeIntoLockedEditor(session) {
  await waitForPageSignal(session, () => document.querySelector('#monaco-editor-container .view-line'));
  await webDriverClick(session, '#monaco-editor-container .view-line');
  await pageEval(session, () => window.monaco.editor.getEditors()[0].setPosition({ lineNumber: 1, column: 1 }));
  await typeKeys(session, ['a']);
  await waitForPageSignal(session, () => !document.getElementById('editor-locked-hint').classList.contains('hidden'));
  assert.equal(
    await pageEval(session, () => document.getElementById('editor-locked-hint').textContent),
    '코드를 고치려면 먼저 [코드 수정] 버튼을 눌러 주세요.',
  );
}

const lockState = (session) =>
  pageEval(session, () => ({
    button: document.getElementById('btn-toggle-edit').textContent,
    hintShown: !document.getElementById('editor-locked-hint').classList.contains('hidden'),
  }));

const clicks = [
  ["WebDriver's element click", webDriverClick],
  ['a pointer press at the centre', pointerClickAtCentre],
];

for (const [how, click] of clicks) {
  test(`with the locked hint shown, ${how} on 코드 수정 unlocks the editor`, async () => {
    const { session } = opened;
    await typeIntoLockedEditor(session);
    await click(session, '#btn-toggle-edit');
    assert.deepEqual(await lockState(session), { button: '편집 잠그기', hintShown: false });
    // Locked again (nothing was typed) for the next case.
    await webDriverClick(session, '#btn-toggle-edit');
    assert.deepEqual(await lockState(session), { button: '코드 수정', hintShown: false });
  });
}
