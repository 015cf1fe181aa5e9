// The main road with keys alone in the desktop window, the keys sent as WebDriver key actions.
import { test } from 'node:test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchApp, pageEval, waitForPageReady, waitForPageSignal } from './desktop-harness.js';
import { keys } from './accessibility.js';
import { keyRoadProject, walkMainRoadWithKeys } from './keyboard-road.js';

const modifierKeys = { Shift: keys.shift, Control: keys.control };
const namedKeys = { Tab: keys.tab, Enter: keys.enter, Escape: keys.escape, End: keys.end, ' ': keys.space };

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

test('the main road with keys alone in the window: folder, style.css, unlock, type, save, preview, home', async () => {
  const project = mkdtempSync(join(tmpdir(), 'tolami-keys-'));
  for (const [path, content] of Object.entries(keyRoadProject)) writeFileSync(join(project, path), content);
  const app = await launchApp({ folderToPick: project });
  try {
    const { session } = app;
    await waitForPageReady(session);
    await walkMainRoadWithKeys({
      press: (name) => press(session, keyValues(name)),
      type: async (text) => {
        for (const character of text) await press(session, [character]);
      },
      evaluate: (fn, arg) => pageEval(session, fn, arg),
      waitFor: (fn, arg) => waitForPageSignal(session, fn, { args: [arg], timeout: 20000 }),
      savedText: () => readFileSync(join(project, 'style.css'), 'utf8'),
    });
  } finally {
    await app.quit();
    rmSync(project, { recursive: true, force: true });
  }
});
