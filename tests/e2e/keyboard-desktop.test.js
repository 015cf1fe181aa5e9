// The keyboard road in the desktop window, the keys sent as WebDriver key actions: the main
// road with keys alone, and a focus ring on every stop of Tab as WebKitGTK draws the page.
import { test } from 'node:test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  launchApp,
  openFolderThroughModal,
  pageEval,
  waitForFrameSignal,
  waitForPageReady,
  waitForPageSignal,
} from './desktop-harness.js';
import { keys } from './accessibility.js';
import { checkFocusRings, keyRoadProject, ringProject, walkMainRoadWithKeys } from './keyboard-road.js';

const modifierKeys = { Shift: keys.shift, Control: keys.control };
const namedKeys = {
  Tab: keys.tab,
  Enter: keys.enter,
  Escape: keys.escape,
  End: keys.end,
  ArrowDown: keys.down,
  ArrowUp: keys.up,
  ' ': keys.space,
};

// 'Shift+Tab' -> the WebDriver values pressed together, in order.
function keyValues(name) {
  const parts = name === ' ' ? [' '] : name.split('+');
  return parts.map((part) => modifierKeys[part] ?? namedKeys[part] ?? part);
}

async function press(session, values) {
  const actions = [
    ...values.map((value) => ({ type: 'keyDown', value })),
    ...[...values].reverse().map((value) => ({ type: 'keyUp', value })),
  ];
  await session.performActions([{ type: 'key', id: 'keyboard', actions }]);
  await session.releaseActions();
}

// A project folder holding `files`, removed when the test ends.
function projectFolder(t, files) {
  const project = mkdtempSync(join(tmpdir(), 'tolami-keys-'));
  for (const [path, content] of Object.entries(files)) writeFileSync(join(project, path), content);
  t.after(() => rmSync(project, { recursive: true, force: true }));
  return project;
}

const windowRoad = (session) => ({
  press: (name) => press(session, keyValues(name)),
  evaluate: (fn, arg) => pageEval(session, fn, arg),
  waitFor: (fn, arg) => waitForPageSignal(session, fn, { args: [arg], timeout: 20000 }),
  waitInPreview: (fn, arg) => waitForFrameSignal(session, fn, { args: [arg], timeout: 20000 }),
});

test('the main road with keys alone in the window: folder, style.css, unlock, type, save, preview, home', async (t) => {
  const project = projectFolder(t, keyRoadProject);
  const app = await launchApp({ folderToPick: project });
  try {
    const { session } = app;
    await waitForPageReady(session);
    await walkMainRoadWithKeys({
      ...windowRoad(session),
      type: async (text) => {
        for (const character of text) await press(session, [character]);
      },
      savedText: () => readFileSync(join(project, 'style.css'), 'utf8'),
    });
  } finally {
    await app.quit();
  }
});

test('every stop of Tab on the home view and in the workspace shows a focus ring in the window', async (t) => {
  const project = projectFolder(t, ringProject);
  const app = await launchApp({ folderToPick: project });
  try {
    const { session } = app;
    await waitForPageReady(session);
    await checkFocusRings({
      ...windowRoad(session),
      focus: (selector) => pageEval(session, (selector) => document.querySelector(selector).focus(), selector),
      openProject: async () => {
        await openFolderThroughModal(session);
        await waitForPageSignal(session, () => window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path === '/index.html', {
          timeout: 20000,
        });
      },
    });
  } finally {
    await app.quit();
  }
});
