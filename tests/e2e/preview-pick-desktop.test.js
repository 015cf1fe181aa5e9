// "요소 찾기" in the desktop window (WebKit): the frame's pick bridge works in this engine too.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { clickInPage, frameEval, pageEval, waitForFrameSignal, waitForPageSignal } from './desktop-harness.js';
import { waitFor } from './editor-steps.js';
import { openProjectWindow } from './launcher-steps.js';
import { BROKEN_INDEX, brokenPicks } from './pick-cases.js';

const INDEX = '<html><body>\n<h1>제목</h1>\n<p>글 <button id="go" onclick="window.clicks = 1">시작</button></p>\n</body></html>';

describe('pointing at the preview in the desktop window', () => {
  let app;
  let opened;

  before(async () => {
    opened = await openProjectWindow('pick', { 'index.html': INDEX, 'style.css': 'p {}' });
    ({ app } = opened);
    await waitForFrameSignal(app.session, () => Boolean(document.getElementById('go')));
  });

  after(() => opened?.close());

  test('a picked element opens its start tag, and the page never sees the click', async () => {
    const { session } = app;
    await clickInPage(session, '#file-list .file-item:nth-child(2)');
    await clickInPage(session, '#btn-pick-element');
    // The frame's own events, as the pointer would make them (in the preview's origin, through
    // WebDriver's frame): moves until the frame has heard that picking started (the outline
    // shows), then the click.
    await waitFor(async () => {
      await frameEval(session, () => document.getElementById('go').dispatchEvent(new MouseEvent('mousemove', { bubbles: true })));
      return pageEval(
        session,
        () => !document.getElementById('pick-outline').classList.contains('hidden') && document.getElementById('pick-outline-tag').textContent,
      );
    }, 'the outline over the frame');
    await frameEval(session, () => document.getElementById('go').click());
    const shown = await waitForPageSignal(session, () => {
      const editor = window.monaco?.editor.getEditors()[0];
      const text = editor?.getModel()?.getValueInRange(editor.getSelection());
      return text?.startsWith('<button') && { file: document.getElementById('active-tab-name').textContent, text };
    });
    assert.deepEqual(shown, { file: 'index.html', text: '<button id="go" onclick="window.clicks = 1">' });
    assert.equal(await frameEval(session, () => window.clicks ?? 'never'), 'never');
    assert.equal(await pageEval(session, () => document.getElementById('btn-pick-element').getAttribute('aria-pressed')), 'false');
  });
});

describe('pointing at a page with mistakes in the desktop window', () => {
  let opened;

  before(async () => {
    opened = await openProjectWindow('pick-broken', { 'index.html': BROKEN_INDEX, 'style.css': 'p {}' });
    await waitForFrameSignal(opened.app.session, () => Boolean(document.getElementById('go')));
  });

  after(() => opened?.close());

  test('a picked element opens the start tag that wrote it', async () => {
    const { session } = opened.app;
    for (const [selector, startTag] of brokenPicks) {
      await clickInPage(session, '#file-list .file-item:nth-child(2)');
      await waitForPageSignal(session, () => decodeURIComponent(window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path ?? '') === '/style.css');
      await clickInPage(session, '#btn-pick-element');
      // Moves in the frame until the page has outlined the element, then the click.
      const outlined = () => !document.getElementById('pick-outline').classList.contains('hidden');
      for (let tries = 0; tries < 150 && !(await pageEval(session, outlined)); tries += 1) {
        await frameEval(session, (wanted) => document.querySelector(wanted).dispatchEvent(new MouseEvent('mousemove', { bubbles: true })), selector);
      }
      assert.ok(await pageEval(session, outlined), `${selector} outlined`);
      await frameEval(session, (wanted) => document.querySelector(wanted).click(), selector);
      const shown = await waitForPageSignal(session, (wanted) => {
        const editor = window.monaco?.editor.getEditors()[0];
        const model = editor?.getModel();
        const text = model && decodeURIComponent(model.uri.path) === '/index.html' && model.getValueInRange(editor.getSelection());
        return text === wanted && text;
      }, { args: [startTag] });
      assert.equal(shown, startTag, selector);
    }
  });
});
