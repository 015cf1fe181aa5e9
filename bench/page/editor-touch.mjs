// What the code editor does with touch in Chromium's touch emulation, at a tablet's size:
// taps placing the cursor, swipes scrolling, the ways a selection could be made by touch,
// and typing as an on-screen keyboard does it (text inserted, and Korean composed). Prints
// one line per gesture with what it did; it asserts nothing.
//
// Touches go through CDP's Input.dispatchTouchEvent (the engine's own gesture handling sees
// them as a finger's), typing through Input.insertText and Input.imeSetComposition (what an
// on-screen keyboard's IME hands the page), with the context's hasTouch and isMobile set.
import { openPreviewProject } from '../../tests/e2e/preview-helpers.js';

const lines = Array.from({ length: 120 }, (_, index) => `<p>줄 ${index + 1} hello world</p>`);
const INDEX = `<!doctype html>\n<html>\n<body>\n${lines.join('\n')}\n</body>\n</html>\n`;

const sizes = (process.env.SIZES ?? '820x1180,1180x820,1280x800').split(',').map((size) => {
  const [width, height] = size.split('x').map(Number);
  return { width, height };
});

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The page position of `column` on `line` of the editor (in CSS px of the page).
function pointAt(page, line, column) {
  return page.evaluate(
    ({ line, column }) => {
      const editor = window.monaco.editor.getEditors()[0];
      editor.revealLineInCenterIfOutsideViewport(line);
      const at = editor.getScrolledVisiblePosition({ lineNumber: line, column });
      const box = editor.getDomNode().getBoundingClientRect();
      return { x: box.left + at.left + 2, y: box.top + at.top + at.height / 2 };
    },
    { line, column },
  );
}

const editorState = (page) =>
  page.evaluate(() => {
    const editor = window.monaco.editor.getEditors()[0];
    const selection = editor.getSelection();
    return {
      position: editor.getPosition(),
      selected: editor.getModel().getValueInRange(selection),
      scrollTop: editor.getScrollTop(),
      focused: editor.hasTextFocus(),
      active: document.activeElement?.className ?? '',
      text: editor.getModel().getValue(),
      pageScroll: [window.scrollX, window.scrollY, document.scrollingElement.scrollTop],
    };
  });

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map(({ x, y }) => ({ x, y, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

async function tap(cdp, point) {
  await touch(cdp, 'touchStart', [point]);
  await sleep(40);
  await touch(cdp, 'touchEnd', []);
}

async function swipe(cdp, from, to, { steps = 12, holdMs = 0, stepMs = 16 } = {}) {
  await touch(cdp, 'touchStart', [from]);
  if (holdMs) await sleep(holdMs);
  for (let step = 1; step <= steps; step += 1) {
    const x = from.x + ((to.x - from.x) * step) / steps;
    const y = from.y + ((to.y - from.y) * step) / steps;
    await touch(cdp, 'touchMove', [{ x, y }]);
    await sleep(stepMs);
  }
  await touch(cdp, 'touchEnd', []);
}

async function settle(page) {
  await sleep(350);
  return editorState(page);
}

async function measure(viewport) {
  const session = await openPreviewProject(
    { 'index.html': INDEX },
    { device: { viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2 } },
  );
  const { page } = session;
  const results = [];
  const say = (what, detail) => results.push(`${viewport.width}×${viewport.height}  ${what}: ${detail}`);
  try {
    await page.waitForFunction(() => window.monaco?.editor.getEditors()[0]?.getModel());
    const cdp = await page.context().newCDPSession(page);
    const media = await page.evaluate(() =>
      ['(pointer: coarse)', '(any-pointer: coarse)', '(hover: none)', '(any-pointer: fine)'].map(
        (query) => `${query}=${matchMedia(query).matches}`,
      ),
    );
    say('media', media.join(' '));
    const readOnly = await page.evaluate(() => window.monaco.editor.getEditors()[0].getOption(window.monaco.editor.EditorOption.readOnly));
    if (readOnly) await page.tap('#btn-toggle-edit');
    // The editor starts unfocused: a tap is what a pupil does first.
    await page.evaluate(() => document.activeElement?.blur());

    // Tap: cursor placement.
    const target = await pointAt(page, 10, 8);
    await tap(cdp, target);
    let now = await settle(page);
    say('tap on line 10 column 8', `cursor ${now.position.lineNumber}:${now.position.column}, editor focused ${now.focused}, active element "${now.active}"`);

    const target2 = await pointAt(page, 4, 14);
    await tap(cdp, target2);
    now = await settle(page);
    say('second tap on line 4 column 14', `cursor ${now.position.lineNumber}:${now.position.column}`);

    // Swipe up: scrolling.
    const box = await page.evaluate(() => {
      const rect = window.monaco.editor.getEditors()[0].getDomNode().getBoundingClientRect();
      return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
    });
    const before = (await editorState(page)).scrollTop;
    const middle = { x: box.left + box.width / 2, y: box.top + box.height * 0.75 };
    await swipe(cdp, middle, { x: middle.x, y: box.top + box.height * 0.25 });
    now = await settle(page);
    say('swipe up by half the editor', `editor scrollTop ${before} -> ${now.scrollTop} (moved ${box.height * 0.5} px), page scroll ${now.pageScroll.join('/')}, cursor ${now.position.lineNumber}:${now.position.column}, selected ${JSON.stringify(now.selected)}`);

    // Selection: a double tap on a word.
    const word = await pointAt(page, 20, 12);
    await tap(cdp, word);
    await sleep(80);
    await tap(cdp, word);
    now = await settle(page);
    say('double tap on a word', `selected ${JSON.stringify(now.selected)}`);

    // Selection: a long press, then a drag.
    const from = await pointAt(page, 22, 5);
    const to = await pointAt(page, 24, 10);
    const scrollBefore = (await editorState(page)).scrollTop;
    await swipe(cdp, from, to, { holdMs: 800 });
    now = await settle(page);
    say('long press 800 ms then drag two lines down', `selected ${JSON.stringify(now.selected)}, scrollTop ${scrollBefore} -> ${now.scrollTop}`);

    // A long press alone: the editor's own menu (its context menu) is what it offers.
    const pressAt = await pointAt(page, 23, 6);
    await touch(cdp, 'touchStart', [pressAt]);
    await sleep(900);
    await touch(cdp, 'touchEnd', []);
    await sleep(350);
    const menu = await page.evaluate(() => {
      const items = [...document.querySelectorAll('.monaco-menu .action-label')].map((item) => item.textContent.trim()).filter(Boolean);
      return items;
    });
    say('long press 900 ms, no move', menu.length ? `the editor's menu opened: ${menu.join(' | ')}` : 'nothing opened');
    await page.keyboard.press('Escape');

    // A triple tap.
    const triple = await pointAt(page, 21, 6);
    for (let count = 0; count < 3; count += 1) {
      await tap(cdp, triple);
      await sleep(60);
    }
    now = await settle(page);
    say('triple tap', `selected ${JSON.stringify(now.selected)}`);

    // Selection: a drag without holding.
    const from2 = await pointAt(page, 26, 5);
    const to2 = await pointAt(page, 27, 10);
    await swipe(cdp, from2, to2, { steps: 6 });
    now = await settle(page);
    say('quick drag across one line', `selected ${JSON.stringify(now.selected)}`);

    // Selection: a tap on the line number.
    const gutter = await page.evaluate(() => {
      const editor = window.monaco.editor.getEditors()[0];
      editor.revealLineInCenterIfOutsideViewport(30);
      const at = editor.getScrolledVisiblePosition({ lineNumber: 30, column: 1 });
      const box = editor.getDomNode().getBoundingClientRect();
      const layout = editor.getLayoutInfo();
      return { x: box.left + layout.lineNumbersLeft + layout.lineNumbersWidth / 2, y: box.top + at.top + at.height / 2 };
    });
    await tap(cdp, gutter);
    now = await settle(page);
    say('tap on line number 30', `selected ${JSON.stringify(now.selected)}`);

    // Selection: Shift-free ways left: the editor's own command.
    await page.evaluate(() => window.monaco.editor.getEditors()[0].trigger('t', 'editor.action.smartSelect.expand'));
    now = await settle(page);
    say('expand selection command (no touch)', `selected ${JSON.stringify(now.selected)}`);

    // Typing as an on-screen keyboard does it.
    const typeAt = await pointAt(page, 12, 4);
    await tap(cdp, typeAt);
    await settle(page);
    const textBefore = (await editorState(page)).text;
    await cdp.send('Input.insertText', { text: 'abc' });
    now = await settle(page);
    say('insertText "abc" after a tap on 12:4', `inserted ${now.text.length - textBefore.length} characters, line 12 now ${JSON.stringify(now.text.split('\n')[11])}, cursor ${now.position.lineNumber}:${now.position.column}`);

    const beforeKorean = now.text;
    for (const step of ['ㅎ', '하', '한']) {
      await cdp.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
      await sleep(30);
    }
    await cdp.send('Input.insertText', { text: '한' });
    for (const step of ['ㄱ', '그', '글']) {
      await cdp.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
      await sleep(30);
    }
    await cdp.send('Input.insertText', { text: '글' });
    now = await settle(page);
    say('Korean composed "한글" (imeSetComposition, then insertText)', `inserted ${JSON.stringify(now.text.slice(0, now.text.length).split('\n')[11])} (${now.text.length - beforeKorean.length} characters more), cursor ${now.position.lineNumber}:${now.position.column}`);

    const beforeBack = now.text;
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 });
    now = await settle(page);
    say('Backspace key', `removed ${beforeBack.length - now.text.length} characters`);
  } finally {
    await session.close();
  }
  return results;
}

for (const viewport of sizes) {
  for (const line of await measure(viewport)) console.log(line);
}
