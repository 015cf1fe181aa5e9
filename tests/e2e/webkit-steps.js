// Steps of the browser road in MiniBrowser (webkit-harness.js), through WebDriver: starting
// from an example, opening a ZIP from the disk, downloading the project's ZIP, going home,
// reading the preview frame, and the driver that app-storage-steps.js's kept road takes
// (webkitRoad). Key presses and clicks are window-steps.js's, which drive the desktop window,
// WebKit too.
import { readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { clickElement, frameSettle, PageRejection, pageEval, pageSettle, waitForFrameSignal, waitForPageSignal } from './webdriver-session.js';
import { waitForDownload } from './launcher-steps.js';
import { keys, typeKeys, waitForWindowEditorFile, webDriverClick } from './window-steps.js';
import { poll, sleep } from './wait.js';

export const isShown = (session, selector) =>
  pageEval(session, (selector) => !document.querySelector(selector).classList.contains('hidden'), selector);

// Waits until the workspace shows `file` in the editor and the preview frame has loaded a
// page of the virtual server.
export async function waitForWorkspace(session, file = 'index.html') {
  await waitForPageSignal(session, () => !document.getElementById('workspace-view').classList.contains('hidden'), { timeout: 30000 });
  await waitForWindowEditorFile(session, file, 30000);
  await waitForPreview(session);
}

export function waitForPreview(session) {
  return waitForFrameSignal(session, () => location.href.includes('/virtual-server/') && document.readyState === 'complete', {
    timeout: 30000,
  });
}

// The example gallery's card `id`, chosen with real clicks; waits for the workspace.
export async function startExample(session, id) {
  await clickElement(session, '#btn-start-example');
  await clickElement(session, `.example-card[data-example="${id}"]`);
  await waitForWorkspace(session);
}

// "ZIP 파일 열기" answered with the file at `path` (WebDriver's file upload); waits for the
// workspace.
export async function openZipFromDisk(session, path) {
  const input = await session.findElement('css selector', '#zip-file-input');
  await session.elementSendKeys(Object.values(input)[0], path);
  await waitForWorkspace(session);
}

// Types `text` at the end of the open file with real keys, the editor focused by a real
// click on its first line: WebKitWebDriver refuses a click on the whole block of lines once
// it is taller than the window ("element not interactable").
export async function typeAtEnd(session, text) {
  // The editor draws its lines again after it is unlocked.
  await waitForPageSignal(session, () => Boolean(document.querySelector('#monaco-editor-container .view-line')), { timeout: 20000 });
  await webDriverClick(session, '#monaco-editor-container .view-line');
  await typeKeys(session, [[keys.control, keys.end], ...text]);
}

// "코드 수정": waits until the editor is unlocked (its save button shows), before which a
// click into its lines is refused ("element not interactable").
export async function unlockEditing(session) {
  await clickElement(session, '#btn-toggle-edit');
  await waitForPageSignal(session, () => !document.getElementById('btn-save-file').classList.contains('hidden'), { timeout: 20000 });
}

// Waits for the page's alert, confirm or prompt and answers it (accept: true presses OK)
// -> its text.
export async function answerDialog(session, { accept = true, timeout } = {}) {
  const answered = await poll(
    async () => {
      const text = await session.getAlertText();
      await (accept ? session.acceptAlert() : session.dismissAlert());
      return { text };
    },
    'a dialog',
    { timeout, interval: 100, retryErrors: true },
  );
  return answered.text;
}

// "메인 화면으로 돌아가기"; with unsaved edits the page asks first, which `leaveUnsaved`
// answers with OK -> the question asked, or null.
export async function goHome(session, { leaveUnsaved = false } = {}) {
  await clickElement(session, '#btn-back-home');
  const asked = leaveUnsaved ? await answerDialog(session) : null;
  await waitForPageSignal(session, () => !document.getElementById('home-view').classList.contains('hidden'));
  return asked;
}

// Presses "ZIP 압축" and waits for MiniBrowser to have saved the download in `downloads`
// -> { name, bytes } of the one file that was not there before, which is then removed, so
// that the next download of the same name shows as a new file again.
export async function downloadProjectZip(session, downloads) {
  const before = new Set(readdirSync(downloads));
  await clickElement(session, '#btn-download-zip');
  const name = await poll(
    () => readdirSync(downloads).find((file) => !before.has(file) && file.endsWith('.zip')),
    `a ZIP saved in ${downloads}`,
    { interval: 100 },
  );
  const path = join(downloads, name);
  const bytes = await waitForDownload(path);
  rmSync(path);
  return { name, bytes };
}

// The preview frame's body text ('' while it has none or is between pages).
export async function previewBodyText(session) {
  const outcome = await frameSettle(session, () => document.body?.textContent ?? '').catch(() => ({ ok: false }));
  return outcome?.ok ? outcome.value : '';
}

// Playwright's key names as WebDriver's key values.
const keyValues = { Control: keys.control, End: keys.end, Home: keys.home, Backspace: keys.backspace, Enter: '\n' };

const midReplacement = /JSON Parse error|The object can not be found here/;

// app-storage-steps.js's driver over an openWebKitPage() page opened with prompts: 'ignore'
// (a command that meets an open dialog fails and leaves it open). Every alert and confirm is
// answered with OK and its text recorded in dialogs(). A script that met one (WebKitWebDriver
// answers "unexpected alert open", or, for a dialog that opened while the script ran, a reply
// it cannot parse: "JSON Parse error") runs again once it is answered, and so does a script
// that got no answer at all (a load of the page ended it) and a read of the storage that met
// a file being replaced.
export function webkitRoad(webkit) {
  const { session } = webkit;
  const dialogs = [];
  const acceptOpenDialog = async () => {
    let text;
    try {
      text = await session.getAlertText();
    } catch {
      return false;
    }
    dialogs.push(text);
    await session.acceptAlert();
    return true;
  };
  const evaluate = async (fn, arg, tries = 1) => {
    await acceptOpenDialog();
    let outcome;
    try {
      outcome = await pageSettle(session, fn, arg);
    } catch (error) {
      const metDialog = /unexpected alert|JSON Parse error/i.test(String(error?.message)) && (await acceptOpenDialog());
      if (tries >= 5 || !metDialog) throw error;
      return evaluate(fn, arg, tries + 1);
    }
    if (outcome === null && tries < 5) return evaluate(fn, arg, tries + 1);
    // A read of the app's storage while the page replaces a file there: WebKitGTK's
    // replacement is not whole for a reader meanwhile (bench/page/webkit-storage.sh), which
    // meets the file empty, cut short or missing for a moment.
    if (outcome?.ok === false && tries < 5 && midReplacement.test(String(outcome.error))) {
      await sleep(100);
      return evaluate(fn, arg, tries + 1);
    }
    if (!outcome?.ok) throw new PageRejection(outcome?.error ?? 'no answer');
    return outcome.value;
  };
  return {
    dialogs: () => dialogs,
    click: async (selector) => {
      await acceptOpenDialog();
      await webDriverClick(session, selector);
    },
    evaluate,
    typeAtEnd: (text) => typeAtEnd(session, text),
    press: (chord) => typeKeys(session, [chord.split('+').map((key) => keyValues[key] ?? key)]),
    reload: () => webkit.reload(),
  };
}
