// The window road's driver: the real application window (a test build) through WebKitWebDriver
// (desktop-harness.js), the project a folder on disk that the host's folder dialog answers
// with. The interface both drivers share is described in roads.js.

import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, sep } from 'node:path';
import {
  frameEval,
  launchApp,
  openFolderThroughModal,
  pageEval,
  waitForFrameSignal,
  waitForPageReady,
  waitForPageSignal,
  windowSettled,
} from './desktop-harness.js';
import { waitForDownload, writeProject } from './launcher-steps.js';
import { poll } from './wait.js';
import { watchDialogs } from './window-dialogs.js';
import { pointerClickAtCentre, typeKeys, waitForWindowEditorFile, webDriverClick } from './window-steps.js';

// WebDriver's codes for the named keys of a chord written as playwright writes it
// ('Control+s', 'Control+End', 'Home').
const keyCodes = {
  Control: '\uE009',
  Shift: '\uE008',
  Alt: '\uE00A',
  Enter: '\uE007',
  Escape: '\uE00C',
  Tab: '\uE004',
  Backspace: '\uE003',
  Home: '\uE011',
  End: '\uE010',
  ArrowUp: '\uE013',
  ArrowDown: '\uE015',
  ArrowLeft: '\uE012',
  ArrowRight: '\uE014',
};

const keyCode = (name) => keyCodes[name] ?? (name.length === 1 ? name : assertKnown(name));

function assertKnown(name) {
  throw new Error(`no WebDriver code for the key "${name}"`);
}

class WindowProject {
  road = 'window';

  constructor(app, folder, scratch, downloads, dialogWatch) {
    this.app = app;
    this.session = app.session;
    this.folder = folder;
    this.scratch = scratch;
    this.downloads = downloads;
    this.dialogWatch = dialogWatch;
  }

  // The home card's road into the project: "open folder", then the modal's confirm, which
  // the host's folder dialog answers with the project's folder.
  chooseFolder() {
    return openFolderThroughModal(this.session);
  }

  evaluate(fn, ...args) {
    return pageEval(this.session, fn, ...args);
  }

  frameEvaluate(fn, ...args) {
    return frameEval(this.session, fn, ...args);
  }

  waitFor(fn, { args = [], timeout } = {}) {
    return waitForPageSignal(this.session, fn, { args, timeout });
  }

  waitForFrame(fn, { args = [], timeout } = {}) {
    return waitForFrameSignal(this.session, fn, { args, timeout });
  }

  async click(selector) {
    await this.waitFor((selector) => Boolean(document.querySelector(selector)), { args: [selector] });
    await webDriverClick(this.session, selector);
  }

  async hover(selector) {
    const element = await this.session.findElement('css selector', selector);
    await this.session.performActions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: element, x: -4, y: 0, duration: 100 },
          { type: 'pointerMove', origin: element, x: 0, y: 0, duration: 100 },
        ],
      },
    ]);
  }

  clickAtCentre(selector) {
    return pointerClickAtCentre(this.session, selector);
  }

  // The frame's own pointer events on an element of the previewed page (it runs in the
  // preview's origin, reached through WebDriver's frame switch).
  frameHover(selector) {
    return this.frameEvaluate((selector) => document.querySelector(selector).dispatchEvent(new MouseEvent('mousemove', { bubbles: true })), selector);
  }

  frameClick(selector) {
    return this.frameEvaluate((selector) => document.querySelector(selector).click(), selector);
  }

  press(keys) {
    return typeKeys(this.session, [keys.split('+').map(keyCode)]);
  }

  async type(text, { delay = 0 } = {}) {
    if (!delay) return typeKeys(this.session, [...text]);
    const actions = [];
    for (const key of text) actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key }, { type: 'pause', duration: delay });
    await this.session.performActions([{ type: 'key', id: 'keyboard', actions }]);
    await this.session.releaseActions();
  }

  async setViewSize(width, height) {
    await this.session.setWindowRect(null, null, width, height);
    await this.waitFor(
      (size) => window.innerWidth === size[0] && window.innerHeight === size[1],
      { args: [[width, height]] },
    );
  }

  readFile(path) {
    try {
      return readFileSync(join(this.folder, path), 'utf8');
    } catch {
      return null;
    }
  }

  readBytes(path) {
    try {
      return readFileSync(join(this.folder, path));
    } catch {
      return null;
    }
  }

  listFiles() {
    let entries;
    try {
      entries = readdirSync(this.folder, { recursive: true, withFileTypes: true });
    } catch {
      return [];
    }
    return entries
      .filter((entry) => entry.isFile())
      .map((entry) => relative(this.folder, join(entry.parentPath ?? entry.path, entry.name)).split(sep).join('/'))
      .sort();
  }

  // The host saves a download under its suggested name (WebKit writes it under another name
  // until it is whole); its size settling is waited for as well.
  async download(selector, fileName) {
    const file = join(this.downloads, fileName);
    rmSync(file, { force: true });
    await this.click(selector);
    return waitForDownload(file);
  }

  dialogs() {
    return this.dialogWatch.seen;
  }

  answerDialogs(answer) {
    this.dialogWatch.answer = typeof answer === 'function' ? answer : () => answer;
  }

  async waitForDialog(count) {
    await poll(() => this.dialogWatch.seen.length >= count, `dialog ${count}`).catch((error) => {
      throw new Error(`${error.message}; seen: ${JSON.stringify(this.dialogWatch.seen)}; ${this.dialogWatch.describe()}`);
    });
    return this.dialogWatch.seen[count - 1];
  }

  settled() {
    return windowSettled(this.session);
  }

  async close() {
    await this.app.quit();
    this.dialogWatch.stop();
    rmSync(this.scratch, { recursive: true, force: true });
  }

  // Written behind the page's back: text or bytes.
  writeFile(path, content) {
    mkdirSync(dirname(join(this.folder, path)), { recursive: true });
    writeFileSync(join(this.folder, path), content);
  }

  // The page loaded again (the old document carries a mark, so the wait sees the new one).
  async reload() {
    await this.evaluate(() => {
      window.__tolamiTestOldPage = true;
      setTimeout(() => window.location.reload(), 0);
    });
    await this.waitFor(() => !window.__tolamiTestOldPage && document.documentElement.dataset.pageReady === 'true');
  }

  // WebDriver can't answer the engine's own file chooser: the files are set on the chooser's
  // input itself (send keys takes one path per line), as the chooser's answer would. The input
  // is read first: the files set may open a dialog, during which WebDriver answers nothing.
  async chooseFiles(opener, input, paths) {
    const element = await this.session.findElement('css selector', input);
    const id = element && Object.values(element)[0];
    if (!id || element.error) throw new Error(`no file input ${input}: ${JSON.stringify(element)}`);
    const multiple = await this.evaluate((input) => document.querySelector(input).multiple, input);
    await this.session.elementSendKeys(id, paths.join('\n'));
    return { multiple };
  }
}

// A fresh window at its home view, `files` (path -> text or bytes) written as folder `name`,
// which the folder dialog answers with; `launch`: more of launchApp's options. -> a project
// (roads.js) not open yet.
export async function openHome(name, files, { launch = {} } = {}) {
  const scratch = mkdtempSync(join(tmpdir(), `tolami-${name}-`));
  const folder = join(scratch, name);
  writeProject(folder, files);
  const downloads = launch.saveFolder ?? join(scratch, 'downloads');
  mkdirSync(downloads, { recursive: true });
  // The host shows its own dialogs and reports them, and the watch answers them.
  const report = join(scratch, 'dialogs.jsonl');
  const dialogWatch = watchDialogs(report);
  let app;
  try {
    app = await launchApp({ folderToPick: folder, saveFolder: downloads, ...launch, env: { TOLAMI_TEST_DIALOG_REPORT: report, ...launch.env } });
    await waitForPageReady(app.session);
  } catch (error) {
    await app?.quit();
    dialogWatch.stop();
    rmSync(scratch, { recursive: true, force: true });
    throw error;
  }
  return new WindowProject(app, folder, scratch, downloads, dialogWatch);
}

// openHome, then the folder chosen through the home card; waits for `firstFile` in the editor
// (none: the workspace). -> a project (roads.js).
export async function openProject(name, files, { firstFile = 'index.html', launch = {} } = {}) {
  const project = await openHome(name, files, { launch });
  try {
    await project.chooseFolder();
    await project.waitFor(() => !document.getElementById('workspace-view').classList.contains('hidden'));
    if (firstFile) await waitForWindowEditorFile(project.session, firstFile);
  } catch (error) {
    await project.close();
    throw error;
  }
  return project;
}

export async function end() {}
