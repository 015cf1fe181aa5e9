// What the window's engine (WebKitGTK) offers the editor for touch, and what WebDriver can
// drive there: the page's touch features, WebDriver's touch pointer actions, and taps made
// of synthetic touch events. Prints one line per probe; it asserts nothing.
import { pageEval, pageSettle } from '../../tests/e2e/desktop-harness.js';
import { openWindowProject, sleep } from '../../tests/e2e/window-steps.js';

const lines = Array.from({ length: 120 }, (_, index) => `<p>줄 ${index + 1} hello world</p>`);
const INDEX = `<!doctype html>\n<html>\n<body>\n${lines.join('\n')}\n</body>\n</html>\n`;

const opened = await openWindowProject('touch-probe', { 'index.html': INDEX });
const { session } = opened;
const say = (what, detail) => console.log(`window  ${what}: ${detail}`);
try {
  const features = await pageEval(session, () => ({
    touchEvent: typeof window.TouchEvent,
    ontouchstart: 'ontouchstart' in window,
    maxTouchPoints: navigator.maxTouchPoints,
    media: ['(pointer: coarse)', '(any-pointer: coarse)', '(hover: none)', '(pointer: fine)'].map((q) => `${q}=${matchMedia(q).matches}`).join(' '),
    visualViewport: typeof window.visualViewport,
    userAgent: navigator.userAgent,
  }));
  say('engine', JSON.stringify(features));

  const point = await pageEval(session, () => {
    const editor = window.monaco.editor.getEditors()[0];
    const at = editor.getScrolledVisiblePosition({ lineNumber: 10, column: 8 });
    const box = editor.getDomNode().getBoundingClientRect();
    return { x: Math.round(box.left + at.left + 2), y: Math.round(box.top + at.top + at.height / 2) };
  });
  // Which events a WebDriver touch reaches the page as.
  await pageEval(session, () => {
    window.__seenEvents = [];
    for (const type of ['touchstart', 'touchend', 'pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click']) {
      document.addEventListener(type, (event) => window.__seenEvents.push(event.pointerType ? `${type}(${event.pointerType})` : type), true);
    }
  });
  const touchTap = await session
    .performActions([
      {
        type: 'pointer',
        id: 'finger',
        parameters: { pointerType: 'touch' },
        actions: [
          { type: 'pointerMove', origin: 'viewport', x: point.x, y: point.y, duration: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
        ],
      },
    ])
    .then(() => 'performed')
    .catch((error) => `refused: ${String(error?.message ?? error).split('\n')[0]}`);
  await session.releaseActions().catch(() => {});
  await sleep(400);
  const afterTouch = await pageEval(session, () => window.monaco.editor.getEditors()[0].getPosition());
  const seen = await pageEval(session, () => window.__seenEvents.splice(0));
  say('WebDriver touch pointer tap on 10:8', `${touchTap}; cursor ${afterTouch.lineNumber}:${afterTouch.column}; the page saw ${seen.join(' ')}`);

  // A WebDriver touch swipe up over the editor.
  const box = await pageEval(session, () => {
    const rect = window.monaco.editor.getEditors()[0].getDomNode().getBoundingClientRect();
    return { x: Math.round(rect.left + rect.width / 2), top: Math.round(rect.top + rect.height * 0.75), bottom: Math.round(rect.top + rect.height * 0.25) };
  });
  const scrollBefore = await pageEval(session, () => window.monaco.editor.getEditors()[0].getScrollTop());
  const swipe = await session
    .performActions([
      {
        type: 'pointer',
        id: 'finger',
        parameters: { pointerType: 'touch' },
        actions: [
          { type: 'pointerMove', origin: 'viewport', x: box.x, y: box.top, duration: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', origin: 'viewport', x: box.x, y: box.bottom, duration: 300 },
          { type: 'pointerUp', button: 0 },
        ],
      },
    ])
    .then(() => 'performed')
    .catch((error) => `refused: ${String(error?.message ?? error).split('\n')[0]}`);
  await session.releaseActions().catch(() => {});
  await sleep(400);
  const swiped = await pageEval(session, () => {
    const editor = window.monaco.editor.getEditors()[0];
    return { scrollTop: editor.getScrollTop(), selected: editor.getModel().getValueInRange(editor.getSelection()).length };
  });
  const seenSwipe = await pageEval(session, () => window.__seenEvents.splice(0));
  say('WebDriver touch swipe up by half the editor', `${swipe}; scrollTop ${scrollBefore} -> ${swiped.scrollTop}, ${swiped.selected} characters selected; the page saw ${seenSwipe.join(' ')}`);

  // Synthetic touch events (not trusted, no engine gesture): what the editor's own touch
  // handler does with them.
  const synthetic = await pageSettle(session, async (x, y) => {
    const editor = window.monaco.editor.getEditors()[0];
    editor.setPosition({ lineNumber: 1, column: 1 });
    const target = document.elementFromPoint(x, y);
    let made = 'constructor';
    const fire = (type, down) => {
      let event;
      try {
        const touch = new Touch({ identifier: 1, target, clientX: x, clientY: y, pageX: x, pageY: y });
        event = new TouchEvent(type, { bubbles: true, cancelable: true, touches: down ? [touch] : [], changedTouches: [touch] });
      } catch {
        made = 'none: new Touch() is an illegal constructor';
        return;
      }
      target.dispatchEvent(event);
    };
    fire('touchstart', true);
    fire('touchend', false);
    if (made !== 'constructor') return made;
    await new Promise((done) => setTimeout(done, 300));
    const position = editor.getPosition();
    return `${position.lineNumber}:${position.column}, focused ${editor.hasTextFocus()}`;
  }, point.x, point.y);
  say('synthetic touchstart/touchend on 10:8', synthetic.ok ? `cursor ${synthetic.value}` : `failed: ${synthetic.error}`);
} finally {
  await opened.close();
}
