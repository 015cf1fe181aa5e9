// Steps shared by the window tests of a pupil's day: a project folder opened in the real
// window, real key presses, real pointer clicks, and reading the editor.

import { pageEval, waitForPageSignal } from './desktop-harness.js';
import { openProjectWindow } from './launcher-steps.js';
import { poll } from './wait.js';

export { sleep } from './wait.js';

// `files` (path -> text or bytes) as folder `name`, opened through the folder modal in a
// window started with `launch` (launchApp's options), once `firstFile` is in the editor
// -> { app, session, folder, scratch, close }.
export async function openWindowProject(name, files, { firstFile = 'index.html', ...launch } = {}) {
  const opened = await openProjectWindow(name, files, launch);
  try {
    if (firstFile) await waitForWindowEditorFile(opened.session, firstFile);
  } catch (error) {
    await opened.close();
    throw error;
  }
  return opened;
}

export function waitForWindowEditorFile(session, path, timeout) {
  return waitForPageSignal(
    session,
    (path) => {
      const model = window.monaco?.editor.getEditors()[0]?.getModel();
      return Boolean(model) && decodeURIComponent(model.uri.path) === `/${path}` && document.getElementById('active-tab-name').textContent === path;
    },
    { timeout, args: [path] },
  );
}

// Real key presses; "\n" is Enter; an array is a chord (held together).
export async function typeKeys(session, keys) {
  const actions = [];
  for (const key of keys) {
    if (Array.isArray(key)) {
      for (const part of key) actions.push({ type: 'keyDown', value: part });
      for (const part of [...key].reverse()) actions.push({ type: 'keyUp', value: part });
    } else {
      const value = key === '\n' ? '\uE007' : key;
      actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
    }
  }
  await session.performActions([{ type: 'key', id: 'keyboard', actions }]);
  await session.releaseActions();
}

export const keys = { control: '\uE009', end: '\uE010', home: '\uE011', backspace: '\uE003' };

async function findOne(session, selector) {
  const element = await session.findElement('css selector', selector);
  if (!element || element.error) throw new Error(`no element matches ${selector}`);
  return element;
}

// WebDriver's element click: it clicks the element's centre and refuses ("element click
// intercepted") when something else lies on top there.
export async function webDriverClick(session, selector) {
  // The editor redraws its lines as it pleases: a line found a moment ago may be another node
  // by the click, which WebDriver calls stale. The selector is found again then.
  for (let tries = 1; ; tries += 1) {
    const element = await findOne(session, selector);
    try {
      await session.elementClick(Object.values(element)[0]);
      return;
    } catch (error) {
      // The client names the error "stale element reference"; WebKitWebDriver's message says
      // "Node with identifier … was not found" for an element drawn anew.
      const stale = /stale element|was not found/.test(`${error?.name} ${error?.message ?? error}`);
      if (tries >= 5 || !stale) throw error;
    }
  }
}

// A mouse press and release at the element's centre, through pointer actions (what lies on
// top there gets it).
export async function pointerClickAtCentre(session, selector) {
  const element = await findOne(session, selector);
  await session.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: element, x: 0, y: 0, duration: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await session.releaseActions();
}

export function windowEditorText(session) {
  return pageEval(session, () => window.monaco.editor.getEditors()[0].getModel().getValue());
}

// Puts the cursor at the end of the open file's text, the editor focused by a real click.
export async function windowTypeAtEnd(session, text) {
  await webDriverClick(session, '#monaco-editor-container .view-lines');
  await typeKeys(session, [[keys.control, keys.end], ...text]);
}

// wait.js's poll, under the name the window tests know.
export const until = (check, what, timeout) => poll(check, what, { timeout });
