// Opening a big project on both roads (needs the test build and a display):
//   bench/window/open.sh          (or: xvfb-run -a node bench/window/open.mjs)
// Env: TOLAMI_BUILD_DIR (default build-test), RUNS (default 3), SIZES (default "60,10": MB).
//
// The project: index.html, text files of 40 KB and images of 200 KB (random bytes), the
// same bytes every time (a seeded generator). Opening is timed inside the page, from the
// click on the folder modal's button to the moment the drawn file list shows index.html as
// the current file, and to the moment the editor shows index.html. The folder chooser
// answers at once; on the desktop the opening is timed again with the chooser answering
// after ${chooserMs} ms, as a pupil's choice takes time (timed from that answer: the page
// loads the editor's code meanwhile). Desktop: the real window with the folder on disk.
// Browser road: the same page build in Chromium with the same files in the page's
// origin-private file system, and, in the same page, a plain read of every file (16 at a
// time) to compare with.
// Memory: PSS of the window's whole process tree before opening, after opening, and after
// going home (where the page has the app's web extension ask for its garbage to be
// collected) and waiting for the page to settle; and, to compare with the last, the
// same after an empty folder (the editor made, which the page keeps for the next project, and
// no project content). File operations: a create, a rename and a delete of a file through the
// page's own buttons in every run, 2 s after the opening, each timed to the redrawn list and
// to the screen.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fileBytes, median, projectPlan, writeProject } from './generated-project.mjs';
import { treePss } from './process-memory.mjs';
import {
  answerConfirms,
  launchApp,
  openFolderThroughModal,
  pageEval,
  pageSettle,
  waitForPageReady,
  waitForPageSignal,
} from '../../tests/e2e/desktop-harness.js';
import { openPage, usePickerFolder } from '../../tests/e2e/browser-harness.js';

const runs = Number(process.env.RUNS || 3);
const sizes = (process.env.SIZES || '60,10').split(',').map(Number);
const homeWaitMs = 10000;
// A pupil's time in the folder chooser, for the second desktop timing.
const chooserMs = 1500;
// From an opening to the first file operation.
const settleMs = 2000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// --- measuring ----------------------------------------------------------------------------

// Runs in the page: arms a watch for `condition` (a function's source) and records when it
// first holds, from the moment `clickSelector` is clicked; `answers` stands in for the
// pupil's dialogs. With `editorSource`, also records when that holds (__benchEditor).
function armAndClick(conditionSource, clickSelector, answers, editorSource) {
  window.__benchDone = null;
  window.__benchEditor = null;
  if (answers) {
    window.prompt = () => answers.prompt;
    window.confirm = () => true;
    window.alert = () => {};
  }
  const condition = new Function(`return (${conditionSource})()`);
  const editorShows = editorSource ? new Function(`return (${editorSource})()`) : () => true;
  const start = performance.now();
  window.__benchShown = null;
  const observer = new MutationObserver(() => {
    if (window.__benchDone === null && condition()) {
      window.__benchDone = performance.now() - start;
      // The first task after the next frame: the change has been drawn.
      requestAnimationFrame(() => setTimeout(() => (window.__benchShown = performance.now() - start), 0));
    }
    if (window.__benchEditor === null && editorShows()) window.__benchEditor = performance.now() - start;
    if (window.__benchDone !== null && window.__benchEditor !== null) observer.disconnect();
  });
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  document.querySelector(clickSelector).click();
  return true;
}

const indexIsCurrent = () =>
  !document.getElementById('workspace-view').classList.contains('hidden') &&
  [...document.querySelectorAll('#file-list .file-item.active .file-name')].some((name) => name.textContent === 'index.html');
const editorShowsIndex = () => window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path === '/index.html';
const listHas = (name, present) =>
  `() => [...document.querySelectorAll('#file-list .file-name')].some((node) => node.textContent === ${JSON.stringify(name)}) === ${present}`;

// The three file operations as a pupil does them, each timed to the redrawn list (in the
// page's document) and to the next frame after it (on screen; under Xvfb every frame is
// drawn by the processor). Each: { list, shown } in ms.
async function timeFileOperations(evaluate, waitDone, waitShown) {
  // A pupil looks at the opened project before making a file; by then the page's own work
  // after an opening (the preview's first load among it, ~300 ms) is done.
  await sleep(settleMs);
  const steps = [
    ['create', '#btn-new-file', 'bench-new.js', listHas('bench-new.js', true)],
    ['rename', '#btn-rename-file', 'bench-renamed.js', listHas('bench-renamed.js', true)],
    ['delete', '#btn-delete-file', null, listHas('bench-renamed.js', false)],
  ];
  const times = {};
  for (const [name, selector, prompt, condition] of steps) {
    await evaluate(armAndClick, condition, selector, { prompt });
    times[name] = { list: await waitDone(), shown: await waitShown() };
    await sleep(300);
  }
  return times;
}

// --- the desktop road ----------------------------------------------------------------------

// The page ready, and a second for its start-up work to settle.
async function windowReady(session) {
  await waitForPageReady(session);
  await sleep(1000);
}

// Through the page's own button; the window's memory once the page has settled at home.
async function goHome(app) {
  await pageEval(app.session, () => document.querySelector('#btn-back-home').click());
  await sleep(homeWaitMs);
  return treePss(app.pid);
}

// One launch of the window. With `chooserMs`, the folder chooser answers after that long
// and only the opening is timed (from the answer); otherwise memory and file operations too.
async function desktopRun(folder, { fileOperations, chooserMs = 0 }) {
  const app = await launchApp({ folderToPick: folder, env: { TOLAMI_TEST_PICK_DELAY_MS: String(chooserMs) } });
  const session = app.session;
  const evaluate = (fn, ...args) => pageEval(session, fn, ...args);
  // Fails at once when the session ends (the watchdog ended a page busy for too long).
  const waitValue = async (read) => {
    for (const until = Date.now() + 120000; Date.now() < until; await sleep(20)) {
      const outcome = await pageSettle(session, read).catch((error) => {
        if (/invalid session id/.test(error.message)) throw error;
        return null;
      });
      if (outcome?.ok && outcome.value) return outcome.value;
    }
    throw new Error('the page did not finish within 120 s');
  };
  const waitDone = () => waitValue(() => window.__benchDone);
  const waitShown = () => waitValue(() => window.__benchShown);
  const waitEditor = () => waitValue(() => window.__benchEditor);
  try {
    await windowReady(session);
    const before = treePss(app.pid);
    const open = async () => {
      await evaluate(() => document.querySelector('#btn-open-folder').click());
      await waitForPageSignal(session, () => Boolean(document.querySelector('#modal-confirm')));
      await evaluate(armAndClick, indexIsCurrent.toString(), '#modal-confirm', null, editorShowsIndex.toString());
      return { list: (await waitDone()) - chooserMs, editor: (await waitEditor()) - chooserMs };
    };
    const { list: openMs, editor: editorMs } = await open();
    if (chooserMs) return { openMs, editorMs };
    await sleep(1000);
    const opened = treePss(app.pid);
    const home = await goHome(app);
    // Last, so that their reloads do not show in the memory figures.
    let operations = null;
    if (fileOperations) {
      await open();
      try {
        operations = await timeFileOperations(evaluate, waitDone, waitShown);
      } catch (error) {
        operations = { failed: error.message.split('\n')[0] };
      }
    }
    return { openMs, editorMs, before, opened, home, operations };
  } finally {
    await app.quit();
  }
}

// The window after an empty folder: the page makes its editor while the chooser is open, the
// pupil declines the starter file, and goes home as after a project. What "home again" holds
// above this is the project's; the editor is made once and kept for the next project.
async function emptyFolderRun(folder) {
  const app = await launchApp({ folderToPick: folder, env: { TOLAMI_TEST_PICK_DELAY_MS: '4000' } });
  const session = app.session;
  try {
    await windowReady(session);
    await answerConfirms(session, false);
    await openFolderThroughModal(session);
    await waitForPageSignal(
      session,
      () => !document.getElementById('workspace-view').classList.contains('hidden') && Boolean(window.monaco?.editor.getEditors()[0]),
      { timeout: 60000 },
    );
    await sleep(1000);
    return await goHome(app);
  } finally {
    await app.quit();
  }
}

// --- the browser road ----------------------------------------------------------------------

// Runs in the page: fills the origin-private folder `name` with the planned files.
async function fillPlannedFolder(name, planSource, bytesSource, megabytes) {
  const plan = new Function(`return (${planSource})`)()(megabytes);
  const bytesOf = new Function(`return (${bytesSource})`)();
  const root = await navigator.storage.getDirectory();
  await root.removeEntry(name, { recursive: true }).catch(() => {});
  const top = await root.getDirectoryHandle(name, { create: true });
  for (const [path, size, kind] of plan) {
    const pieces = path.split('/');
    let folder = top;
    for (const piece of pieces.slice(0, -1)) folder = await folder.getDirectoryHandle(piece, { create: true });
    const writable = await (await folder.getFileHandle(pieces.at(-1), { create: true })).createWritable();
    await writable.write(bytesOf(path, size, kind));
    await writable.close();
  }
}

// Runs in the page: every file of the folder read, 16 at a time; milliseconds.
async function plainRead(name) {
  const start = performance.now();
  const handles = [];
  async function walk(folder) {
    for await (const entry of folder.values()) {
      if (entry.kind === 'directory') await walk(entry);
      else handles.push(entry);
    }
  }
  await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(name));
  let next = 0;
  const worker = async () => {
    while (next < handles.length) {
      const handle = handles[next++];
      const file = await handle.getFile();
      if (handle.name.endsWith('.png')) await file.arrayBuffer();
      else await file.text();
    }
  };
  await Promise.all(Array.from({ length: 16 }, worker));
  return performance.now() - start;
}

async function browserRuns(megabytes) {
  const name = `bench-${megabytes}`;
  const opened = await openPage({ shared: false });
  const { page } = opened;
  try {
    await page.evaluate(
      `(${fillPlannedFolder.toString()})(${JSON.stringify(name)}, ${JSON.stringify(projectPlan.toString())}, ${JSON.stringify(fileBytes.toString())}, ${megabytes})`,
    );
    const evaluate = (fn, ...args) => page.evaluate(`(${fn.toString()})(...${JSON.stringify(args)})`);
    const waitValue = async (read) => (await page.waitForFunction(read, null, { timeout: 120000, polling: 20 })).jsonValue();
    const waitDone = () => waitValue(() => window.__benchDone);
    const waitShown = () => waitValue(() => window.__benchShown);
    const waitEditor = () => waitValue(() => window.__benchEditor);
    const openMs = [];
    const editorMs = [];
    const readMs = [];
    const operations = [];
    for (let run = 0; run < runs; run++) {
      await page.reload();
      await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
      await usePickerFolder(page, name);
      await page.click('#btn-open-folder');
      await page.waitForSelector('#modal-confirm');
      await evaluate(armAndClick, indexIsCurrent.toString(), '#modal-confirm', null, editorShowsIndex.toString());
      openMs.push(await waitDone());
      editorMs.push(await waitEditor());
      if (megabytes === sizes[0]) operations.push(await timeFileOperations(evaluate, waitDone, waitShown));
      readMs.push(await page.evaluate(`(${plainRead.toString()})(${JSON.stringify(name)})`));
    }
    return { openMs, editorMs, readMs, operations };
  } finally {
    await opened.close();
  }
}

// --- the run ---------------------------------------------------------------------------------

const fmt = (value, digits = 0) => value.toFixed(digits).padStart(6);
// "label   median ms   (each run)", or that no run finished.
const timesLine = (label, values) =>
  values.length
    ? `  ${label.padEnd(28)} ${fmt(median(values))} ms   (${values.map((ms) => ms.toFixed(0)).join(', ')})`
    : `  ${label}: no run finished`;
const pssLine = (label, samples) => {
  const total = median(samples.map((sample) => sample.total));
  const names = Object.keys(samples[0].parts);
  const parts = names.map((name) => `${name} ${median(samples.map((s) => s.parts[name] ?? 0)).toFixed(0)}`).join(', ');
  return `  ${label.padEnd(28)} ${fmt(total)} MB   (${parts})`;
};
// Medians over the runs: "create 40 / 120 ms" is the list redrawn / on screen.
const opsLine = (runsOps) => {
  const failed = runsOps.find((ops) => ops?.failed);
  if (failed) return `failed: ${failed.failed}`;
  const measured = runsOps.filter(Boolean);
  if (measured.length === 0) return 'not measured';
  const figure = (name, part) => median(measured.map((ops) => ops[name][part])).toFixed(0);
  const parts = ['create', 'rename', 'delete'].map((name) => `${name} ${figure(name, 'list')} / ${figure(name, 'shown')} ms`);
  return `${parts.join(', ')}   (list redrawn / on screen)`;
};

// Once: it does not depend on the project.
const emptyFolder = [];
{
  const folder = mkdtempSync(join(tmpdir(), 'tolami-open-empty-'));
  try {
    for (let run = 0; run < runs; run++) emptyFolder.push(await emptyFolderRun(folder));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

for (const megabytes of sizes) {
  const folder = mkdtempSync(join(tmpdir(), `tolami-open-${megabytes}-`));
  try {
    writeProject(folder, megabytes);
    const plan = projectPlan(megabytes);
    const bytes = plan.reduce((sum, [, size]) => sum + size, 0);
    const desktopRuns = async (options) => {
      const done = [];
      for (let run = 0, failures = 0; run < runs; ) {
        try {
          done.push(await desktopRun(folder, options));
          run++;
        } catch (error) {
          // A page busy for longer than the watchdog allows is ended, which ends the session.
          console.log(`  desktop run failed (${error.message.split('\n')[0]}); again`);
          if (++failures === 3) break;
        }
      }
      return done;
    };
    const desktop = await desktopRuns({ fileOperations: megabytes === sizes[0] });
    const choosing = await desktopRuns({ chooserMs });
    const browser = await browserRuns(megabytes);

    if (desktop.length === 0) {
      console.log(`project of ${(bytes / 1e6).toFixed(1)} MB: the window never finished opening it`);
      console.log(timesLine('browser open', browser.openMs));
      continue;
    }
    const desktopMs = median(desktop.map((run) => run.openMs));
    const browserMs = median(browser.openMs);
    const readMs = median(browser.readMs);
    console.log(`project of ${(bytes / 1e6).toFixed(1)} MB, ${plan.length} files (median of ${runs})`);
    console.log(timesLine('desktop open', desktop.map((run) => run.openMs)));
    console.log(timesLine('browser open', browser.openMs));
    console.log(`  ratio desktop/browser        ${fmt(desktopMs / browserMs, 2)}`);
    console.log(timesLine('desktop index.html in editor', desktop.map((run) => run.editorMs)));
    console.log(timesLine('browser index.html in editor', browser.editorMs));
    console.log(`  desktop, ${chooserMs} ms in the chooser (from its answer):`);
    console.log(timesLine('  list drawn', choosing.map((run) => run.openMs)));
    console.log(timesLine('  index.html in editor', choosing.map((run) => run.editorMs)));
    console.log(`  browser plain read (16 at once) ${fmt(readMs)} ms; ratio open/plain read ${(browserMs / readMs).toFixed(2)}`);
    console.log('  desktop PSS of the process tree:');
    console.log(pssLine('before opening', desktop.map((run) => run.before)));
    console.log(pssLine('after opening', desktop.map((run) => run.opened)));
    console.log(pssLine(`home again, ${homeWaitMs / 1000} s later`, desktop.map((run) => run.home)));
    console.log(pssLine('home again, empty folder', emptyFolder));
    if (megabytes === sizes[0]) {
      console.log(`  file operations, desktop     ${opsLine(desktop.map((run) => run.operations))}`);
      console.log(`  file operations, browser     ${opsLine(browser.operations)}`);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
process.exit(0);
