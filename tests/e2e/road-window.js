// The window road's driver: the real application window (a test build) through WebKitWebDriver
// (desktop-harness.js), the project a folder on disk that the host's folder dialog answers
// with. The interface both drivers share is described in roads.js.

import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, sep } from 'node:path';
import {
  appTitle,
  findWindows,
  frameEval,
  launchApp,
  openFolderThroughModal,
  pageEval,
  requestWindowClose,
  waitForFrameSignal,
  waitForPageReady,
  waitForPageSignal,
  windowSettled,
} from './desktop-harness.js';
import { waitForDownload, writeProject } from './launcher-steps.js';
import { watchDialogs } from './window-dialogs.js';
import { pointerClickAtCentre, typeKeys, waitForWindowEditorFile, webDriverClick } from './window-steps.js';
import { poll, pollTimeout } from './wait.js';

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

  constructor(app, folder, scratch, downloads, launched, dialogWatch) {
    this.app = app;
    this.session = app.session;
    this.folder = folder;
    this.scratch = scratch;
    this.downloads = downloads;
    this.dialogWatch = dialogWatch;
    this.launched = launched;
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

  // 'end': the application killed outright; 'close': its window's close request (the window
  // manager's close button); both then start it again with the same data home and launch
  // options -> the new window's project. 'hang': the page's own process is hung by the
  // preview; the host's watchdog ends it and loads the page again with "?recovered=1" in the
  // same window -> this project, read from then on through report() alone (the WebDriver
  // session ends with the page process it drove).
  async restart({ how = 'end' } = {}) {
    if (how === 'hang') return this;
    if (how === 'end') process.kill(this.app.pid, 'SIGKILL');
    else if (how === 'close') {
      const [main] = findWindows(appTitle);
      requestWindowClose(main);
      await poll(() => !findWindows(appTitle).includes(main), 'the window closed');
    } else throw new Error(`no way "${how}" to end the page`);
    await this.app.quit();
    const app = await launchApp(this.launched);
    try {
      await waitForPageReady(app.session);
    } catch (error) {
      await app.quit();
      throw error;
    }
    return new WindowProject(app, this.folder, this.scratch, this.downloads, this.launched, this.dialogWatch);
  }

  // The report of a page the host brought back (only such a page writes one): waited for past
  // the host's watchdog and a new page process's start.
  async report(check, { what = String(check), timeout = 2 * pollTimeout } = {}) {
    const file = join(this.folder, reportFile);
    let last = null;
    await poll(
      () => {
        try {
          last = JSON.parse(readFileSync(file, 'utf8'));
        } catch {
          return false;
        }
        return check(last);
      },
      `${what} (last report: ${JSON.stringify(last)})`,
      timeout,
    );
    return last;
  }
}

const reportFile = 'recovery-report.txt';

// A page script: in a page brought back by the host ("?recovered"), writes `report()`'s result,
// with when that page loaded and when it reported, into the project folder every half second
// (through the host's own command, which the folder chosen before the recovery is still allowed
// for).
function reportAfterRecovery(folderPath, report) {
  return `(() => {
    if (!location.search.includes('recovered')) return;
    const loadedAt = Date.now();
    setInterval(() => {
      let shown;
      try {
        shown = (${report})();
      } catch (error) {
        shown = { error: String(error) };
      }
      window.__TOLAMI_HOST__
        .invoke('write_project_file', {
          folderPath: ${JSON.stringify(folderPath)},
          filePath: ${JSON.stringify(reportFile)},
          content: JSON.stringify({ ...shown, loadedAt, reportedAt: Date.now() }),
        })
        .catch(() => {});
    }, 500);
  })();`;
}

// A fresh window at its home view, `files` (path -> text or bytes) written as folder `name`,
// which the folder dialog answers with; `launch`: more of launchApp's options; `report`: the
// page function report() reads. The data home lies in the project's scratch folder unless
// `launch` names one, so that restart() starts on the same. -> a project (roads.js) not open
// yet.
export async function openHome(name, files, { launch = {}, report = null } = {}) {
  const scratch = mkdtempSync(join(tmpdir(), `tolami-${name}-`));
  const folder = join(scratch, name);
  writeProject(folder, files);
  const downloads = launch.saveFolder ?? join(scratch, 'downloads');
  mkdirSync(downloads, { recursive: true });
  // The host shows its own dialogs and reports them, and the watch answers them.
  const dialogReport = join(scratch, 'dialogs.jsonl');
  const dialogWatch = watchDialogs(dialogReport);
  const launched = {
    folderToPick: folder,
    saveFolder: downloads,
    dataHome: join(scratch, '.data-home'),
    ...launch,
    env: { TOLAMI_TEST_DIALOG_REPORT: dialogReport, ...launch.env },
  };
  if (report) launched.pageScript = `${launched.pageScript ?? ''}\n${reportAfterRecovery(folder, report)}`;
  let app;
  try {
    app = await launchApp(launched);
    await waitForPageReady(app.session);
  } catch (error) {
    await app?.quit();
    dialogWatch.stop();
    rmSync(scratch, { recursive: true, force: true });
    throw error;
  }
  return new WindowProject(app, folder, scratch, downloads, launched, dialogWatch);
}

// openHome, then the folder chosen through the home card; waits for `firstFile` in the editor
// (none: the workspace). -> a project (roads.js).
export async function openProject(name, files, { firstFile = 'index.html', launch = {}, report = null } = {}) {
  const project = await openHome(name, files, { launch, report });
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
