// The browser road's driver: the page in Chromium through playwright-core (browser-harness.js),
// the project an origin-private folder handed to the directory picker. The interface both
// drivers share is described in roads.js.

import { readFile } from 'node:fs/promises';
import { answerDialogs, closeSharedBrowser, fillOpfsFolder, listOpfsFolder, openPage, pageSettled, previewFrame, readOpfsFile, usePickerFolder } from './browser-harness.js';
import { clickThroughFolderModal } from './folder-modal.js';
import { waitForEditorFile } from './editor-steps.js';
import { poll, sleep } from './wait.js';

// A function and its arguments as one expression, which playwright evaluates as it stands
// (CDP's evaluate is not bound by the page's script policy).
const call = (fn, args) => `(${fn})(...${JSON.stringify(args)})`;

class BrowserProject {
  road = 'browser';

  constructor(session, folder, reportOf = null) {
    this.session = session;
    this.page = session.page;
    this.folder = folder;
    this.reportOf = reportOf;
  }

  // The home card's road into the project: "open folder", then the modal's confirm, which
  // the directory picker answers with the project's folder.
  chooseFolder() {
    return clickThroughFolderModal((selector) => this.page.click(selector));
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(call(fn, args));
  }

  async frameEvaluate(fn, ...args) {
    return (await previewFrame(this.page)).evaluate(call(fn, args));
  }

  waitFor(fn, { args = [], what = String(fn), timeout } = {}) {
    return poll(() => this.evaluate(fn, ...args), what, { timeout, retryErrors: true });
  }

  waitForFrame(fn, { args = [], what = String(fn), timeout } = {}) {
    return poll(() => this.frameEvaluate(fn, ...args), what, { timeout, retryErrors: true });
  }

  click(selector) {
    return this.page.click(selector);
  }

  // The pointer moved onto the element's centre (from a little to its left, so the element
  // sees the pointer arrive), as a pupil's mouse would.
  async hover(selector) {
    const box = await this.page.locator(selector).first().boundingBox();
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await this.page.mouse.move(x - 4, y, { steps: 5 });
    await this.page.mouse.move(x, y, { steps: 5 });
  }

  // A mouse press and release at the element's centre: what lies on top there gets it.
  async clickAtCentre(selector) {
    const box = await this.page.locator(selector).first().boundingBox();
    await this.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  }

  // The pointer over (a click on) an element of the previewed page, as a pupil's mouse.
  async frameHover(selector) {
    await (await previewFrame(this.page)).hover(selector);
  }

  async frameClick(selector) {
    await (await previewFrame(this.page)).click(selector);
  }

  press(keys) {
    return this.page.keyboard.press(keys);
  }

  type(text, { delay = 0 } = {}) {
    return this.page.keyboard.type(text, { delay });
  }

  async setViewSize(width, height) {
    await this.page.setViewportSize({ width, height });
    await this.waitFor((size) => window.innerWidth === size[0] && window.innerHeight === size[1], { args: [[width, height]] });
  }

  async readFile(path) {
    const bytes = await readOpfsFile(this.page, this.folder, path);
    return bytes === null ? null : bytes.toString('utf8');
  }

  readBytes(path) {
    return readOpfsFile(this.page, this.folder, path);
  }

  listFiles() {
    return listOpfsFolder(this.page, this.folder).catch((error) => (error.message.includes('NotFoundError') ? [] : Promise.reject(error)));
  }

  async download(selector, fileName) {
    const started = this.page.waitForEvent('download');
    await this.click(selector);
    const download = await started;
    if (download.suggestedFilename() !== fileName) throw new Error(`the download is named "${download.suggestedFilename()}", not "${fileName}"`);
    return readFile(await download.path());
  }

  settled() {
    return pageSettled(this.page);
  }

  dialogs() {
    return this.session.dialogs;
  }

  answerDialogs(answer) {
    const answerOf = typeof answer === 'function' ? answer : () => answer;
    this.page.answerDialog = (dialog) => answerOf({ type: dialog.type(), message: dialog.message() });
  }

  async waitForDialog(count) {
    await poll(() => this.session.dialogs.length >= count, `dialog ${count} (seen: ${JSON.stringify(this.session.dialogs)})`);
    return this.session.dialogs[count - 1];
  }

  close() {
    return this.session.close();
  }

  // Written behind the page's back (its directory handle stays valid): text or bytes.
  writeFile(path, content) {
    const base64 = Buffer.from(content).toString('base64');
    return this.page.evaluate(
      async ({ folder, path, base64 }) => {
        let directory = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder);
        const pieces = path.split('/');
        for (const piece of pieces.slice(0, -1)) directory = await directory.getDirectoryHandle(piece, { create: true });
        const writable = await (await directory.getFileHandle(pieces.at(-1), { create: true })).createWritable();
        await writable.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
        await writable.close();
      },
      { folder: this.folder, path, base64 },
    );
  }

  // The page loaded again; the directory picker (a script of the old page) answers as before.
  async reload() {
    await this.page.reload();
    await this.page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    await usePickerFolder(this.page, this.folder);
  }

  // The file chooser a click on `opener` opens, answered with the files at `paths`.
  async chooseFiles(opener, input, paths) {
    const [chooser] = await Promise.all([this.page.waitForEvent('filechooser'), this.page.click(opener)]);
    await chooser.setFiles(paths);
    return { multiple: chooser.isMultiple() };
  }

  // The tab closed without its leave warning (a frozen one once it stops answering: it runs
  // no handler on its way out), then the page in a new tab of the same browser context (its
  // storage, its origin-private folders), answering its dialogs like openPage does, its
  // directory picker answering with the project's folder again.
  async restart({ how = 'end' } = {}) {
    if (!['end', 'close', 'hang'].includes(how)) throw new Error(`no way "${how}" to end the page`);
    if (how === 'hang') await waitUntilFrozen(this.page);
    await this.page.close({ runBeforeUnload: false });
    const browser = this.session.context.browser();
    if (how === 'hang' && browser) await endSpinningRenderers(browser);
    const page = await this.session.context.newPage();
    this.session.dialogs.length = 0;
    answerDialogs(page, this.session.dialogs);
    await page.goto(`${this.session.url}/index.html`);
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    await usePickerFolder(page, this.folder);
    this.session.page = page;
    return new BrowserProject(this.session, this.folder, this.reportOf);
  }

  report(check, { what = String(check), timeout } = {}) {
    if (!this.reportOf) throw new Error('the project was opened without a report');
    return poll(
      async () => {
        const shown = await this.evaluate(this.reportOf);
        return check(shown) && shown;
      },
      what,
      { timeout, retryErrors: true },
    );
  }
}

// A tab frozen by its preview leaves its renderer spinning after it is closed (the launch
// turns Chromium's hang monitor off), which took one of two cores for the rest of the file:
// the renderers still busy once the tab is gone are ended (no other page of the file runs
// meanwhile; the spare renderer Chromium keeps is idle). Busy: more than a tenth of a
// sampling half second on a processor, however loaded the machine; sampled until none is.
async function endSpinningRenderers(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const cpuTimes = async () =>
    new Map((await cdp.send('SystemInfo.getProcessInfo')).processInfo.filter(({ type }) => type === 'renderer').map(({ id, cpuTime }) => [id, cpuTime]));
  try {
    await poll(async () => {
      const before = await cpuTimes();
      await sleep(500);
      const busy = [...(await cpuTimes())].filter(([id, cpuTime]) => before.has(id) && cpuTime - before.get(id) > 0.05);
      for (const [id] of busy) {
        try {
          process.kill(id, 'SIGKILL');
        } catch {
          // Gone already.
        }
      }
      return busy.length === 0;
    }, 'no renderer spinning once the frozen tab is closed');
  } finally {
    await cdp.detach();
  }
}

// Waits until the tab stops answering: the preview's code froze it.
function waitUntilFrozen(page) {
  const answers = () => Promise.race([page.evaluate(() => 'answers').catch(() => 'answers'), sleep(1000).then(() => 'frozen')]);
  return poll(async () => (await answers()) === 'frozen', 'the tab frozen by its preview');
}

// The page at its home view in a fresh context of the file's shared Chromium, `files` (path ->
// text or bytes) in OPFS folder `name`, which the directory picker answers with; `report`:
// the page function report() reads. -> a project (roads.js) not open yet.
export async function openHome(name, files, { report = null } = {}) {
  const session = await openPage({ shared: true });
  try {
    await fillOpfsFolder(session.page, name, files);
    await usePickerFolder(session.page, name);
  } catch (error) {
    await session.close();
    throw error;
  }
  return new BrowserProject(session, name, report);
}

// openHome, then the folder chosen through the home card; waits for `firstFile` in the editor
// (none: the workspace). -> a project (roads.js).
export async function openProject(name, files, { firstFile = 'index.html', report = null } = {}) {
  const project = await openHome(name, files, { report });
  try {
    await project.chooseFolder();
    await project.page.waitForSelector('#workspace-view:not(.hidden)');
    if (firstFile) await waitForEditorFile(project.page, firstFile);
  } catch (error) {
    await project.close();
    throw error;
  }
  return project;
}

export const end = closeSharedBrowser;
