// Words and places in the window: no label breaks inside a word at the window's default and
// minimum sizes, the folder modal closes with its own button, and the history names the
// sides of its comparison as it draws them.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { pageEval, waitForPageSignal } from './desktop-harness.js';
import { brokenWords } from './word-breaks.js';
import { openWindowProject, sleep, typeKeys, keys, webDriverClick, windowTypeAtEnd } from './window-steps.js';

let opened;
before(async () => {
  opened = await openWindowProject('words', { 'index.html': 'one', 'style.css': 'p {}' });
});
after(() => opened?.close());

const sizes = [
  [980, 760],
  [860, 640],
];

async function resize(session, [width, height]) {
  await session.setWindowRect(null, null, width, height);
  await waitForPageSignal(session, (size) => window.innerWidth === size[0] && window.innerHeight === size[1], { args: [[width, height]] });
  // The columns animate their widths.
  await sleep(500);
}

test('no label breaks inside a word in the workspace at the window sizes', async () => {
  const { session } = opened;
  for (const size of sizes) {
    await resize(session, size);
    assert.deepEqual(await pageEval(session, brokenWords), [], `workspace at ${size.join('×')}`);
  }
  await resize(session, sizes[0]);
});

test('the history comparison names its sides as drawn', async () => {
  const { session } = opened;
  await webDriverClick(session, '#btn-toggle-edit');
  await windowTypeAtEnd(session, ' two');
  await typeKeys(session, [[keys.control, 's']]);
  await waitForPageSignal(session, () => document.getElementById('btn-save-file').textContent === '저장');
  await windowTypeAtEnd(session, ' three');
  await webDriverClick(session, '#btn-file-history');
  await waitForPageSignal(session, () => document.querySelector('#history-list .history-item'));
  await webDriverClick(session, '#history-list .history-item');
  for (const size of sizes) {
    await resize(session, size);
    const shown = await waitForPageSignal(session, () => {
      const status = document.getElementById('history-status').textContent;
      const oneColumn = document.getElementById('history-diff').clientWidth < 700;
      const expected = oneColumn ? /^위: .+ 버전 · 아래: 지금 에디터의 코드$/ : /^왼쪽: .+ 버전 · 오른쪽: 지금 에디터의 코드$/;
      return expected.test(status) && { status, oneColumn };
    });
    assert.ok(shown, `${size.join('×')}: ${JSON.stringify(shown)}`);
  }
  await webDriverClick(session, '#btn-history-close');
});

test('the folder modal closes with its own button', async () => {
  const { session } = opened;
  await pageEval(session, () => {
    window.confirm = () => true;
  });
  await webDriverClick(session, '#btn-back-home');
  await waitForPageSignal(session, () => !document.getElementById('home-view').classList.contains('hidden'));
  for (const size of sizes) {
    await resize(session, size);
    assert.deepEqual(await pageEval(session, brokenWords), [], `home at ${size.join('×')}`);
  }
  await webDriverClick(session, '#btn-open-folder');
  await waitForPageSignal(session, () => document.getElementById('modal-close'));
  await webDriverClick(session, '#modal-close');
  assert.deepEqual(
    await pageEval(session, () => ({ modal: Boolean(document.getElementById('modal-confirm')), focus: document.activeElement?.id })),
    { modal: false, focus: 'btn-open-folder' },
  );
});
