// Desktop-road harness: the real application window (a test build) driven through
// WebKitWebDriver. Needs a display: scripts/test.sh starts Xvfb when there is none.
//
// Exports
//   buildDir, appBinary, pageDir  the test build: env TOLAMI_BUILD_DIR, else ../../build-test
//                                 (the app is <build>/native/tolami-school-launcher, the page
//                                 build <build>/page).
//   appTitle                      the window title.
//   artifactsDir                  tests/e2e/artifacts (git-ignored): screenshots and the like.
//   launchApp(options?)           starts the app under a private session bus and a private
//                                 WebKitWebDriver -> app (below). options:
//                                   dataHome      XDG_DATA_HOME for the app (IndexedDB lives
//                                                 under it); default a fresh temp folder that
//                                                 quit() removes. Pass the same folder to two
//                                                 launches to test a restart.
//                                   folderToPick  the path the folder dialog answers with, with
//                                                 no dialog shown ('' answers like cancelling);
//                                                 leave undefined to get the real dialog.
//                                   saveFolder    downloads are saved there under their
//                                                 suggested names, with no save dialog.
//                                   pageScript    JavaScript that every load of the main page
//                                                 runs at document end (a page brought back
//                                                 by the host too, which the WebDriver session
//                                                 does not outlive), after the harness's own
//                                                 counting of writes (windowSettled).
//                                   env           more environment variables for the app.
//                                   waitForPage   wait until the start page has loaded and
//                                                 the bridge is present (default true).
//                                   binary, args  another WebKitGTK program to drive instead
//                                                 (the benchmark's peer); default the app.
//   app = { session, pid, env, dataHome, quit(), isRunning() }
//     session  a `webdriver` client (W3C): getTitle, getWindowRect, setWindowRect,
//              takeScreenshot, getWindowHandles, findElement, elementClick, ...
//     env      the environment the app runs with (its session bus included); start a
//              second instance with runSecondInstance(app).
//     quit()   ends the session, the app, the driver and the bus; removes a temp dataHome.
//   pageEval(session, fn, ...args)
//                                 runs `async fn(...args)` in the page (fn is serialised, so
//                                 it can't close over test variables; args must be JSON) and
//                                 returns its result. A rejection throws a PageRejection whose
//                                 `.value` is the rejected value as it was (string or error
//                                 message).
//   pageSettle(session, fn, ...args)
//                                 the same, but returns { ok: true, value } or
//                                 { ok: false, error } instead of throwing.
//   waitForPageSignal(session, fn, { timeout = pollTimeout, interval = 100, args = [] })
//                                 polls `fn(...args)` in the page until it returns a truthy
//                                 value and returns that value; fails after `timeout` ms
//                                 (wait.js's poll, its one default).
//   frameEval(session, fn, ...args), frameSettle(session, fn, ...args),
//   waitForFrameSignal(session, fn, options)
//                                 the same three in the document of the page's preview frame
//                                 (#preview-frame), which runs in the preview's own origin
//                                 (tolami://preview-…), out of the page's reach: WebDriver
//                                 switches into the frame for each call and back after it.
//   waitForPreviewPage(session)   waits until the preview frame shows a loaded page of the
//                                 virtual server (from which fetch() reaches project files).
//   importHostModule('bridge-core' | 'bridge-dialog')
//                                 the URL under which the page build serves that client module.
//   runSecondInstance(app, { timeout })
//                                 starts the app binary again on the same session bus and
//                                 waits for it to exit -> its exit code.
//   screenshot(session, name)     saves artifacts/<name>.png -> its path.
//   processTree(pid)              the process and all it started, parents first ->
//                                 [{ pid, name }] (name: the kernel's 15-character one).
//   webProcessOf(app)             the pid of the window's page process (fails without one).
//   windowSettled(session)        waits until the page is quiet: two animation frames with
//                                 none of its writes in flight (host requests, requests to the
//                                 app's scheme, IndexedDB transactions), counted on every load
//                                 of the main page. A check that something did NOT happen comes
//                                 after it, never after a timer.
//   waitForPageReady(session)     waits until the page has started (its pageReady mark).
//   pressKeyOnWindow(title, key)  finds a window of this X display by its title (polling for
//                                 it) and sends it a key with xdotool, e.g. 'Escape'.
//   clickElement(session, selector)  a real click (user activation) on the first match.
//   clickInPage(session, selector)   the page's own element.click() on the first match (no
//                                 user activation).
//   downloadFromPage(session, name, text, delayMs?)
//                                 the page downloads `text` as `name` (a link to a Blob) after
//                                 delayMs.
//   openFolderThroughModal(session, { click })
//                                 waits until the page has started (html[data-page-ready]),
//                                 then clicks the home card's "open folder" and the folder
//                                 modal's confirm; the host's folder dialog answers with the
//                                 launch's folderToPick. click(session, selector) is
//                                 clickInPage unless given. Waits for nothing afterwards.
//   answerConfirms(session, answer)  replaces the page's confirm with one that answers
//                                 `answer` and records each question in window.__confirms
//                                 (kept across calls); confirmsAsked(session) -> that list.
//   removeTree(folder)            removes a folder the app wrote into, trying again while
//                                 WebKit's ending helper processes still write caches there.
//   writeSessionBusConfig(folder) writes the private session bus's configuration (no services)
//                                 into folder -> its path.
//   findWindows(title)            ids of the visible X windows with exactly this title.
//   sendKeyToWindow(id, key)      focuses X window `id` and sends it a key with xdotool
//                                 ('Return', 'Escape', 'Tab'), or types text ('type:b.html').
//   requestWindowClose(windowId)  asks the window to close the way a window manager's close
//                                 button does (WM_DELETE_WINDOW); Xvfb has no window manager.

import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { clickThroughFolderModal } from './folder-modal.js';
import { poll, pollTimeout, sleep } from './wait.js';

// With TOLAMI_E2E_OWN_DISPLAY=1 (run-e2e.js sets it) each test process starts an X server of
// its own: window tests then run side by side, and xdotool's searches by title and the keys it
// sends reach only this process's windows.
//
// The client logs every request and every expected failure (a poll for a dialog that is not
// there yet); tests report what matters themselves. WDIO_LOG_LEVEL=info brings it back.
process.env.WDIO_LOG_LEVEL ??= 'silent';
const { default: WebDriver } = await import('webdriver');

const here = fileURLToPath(new URL('.', import.meta.url));

// Xvfb picks a free display number and writes it to fd 3 (-displayfd).
async function startOwnDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-noreset', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolveNumber, reject) => {
    let text = '';
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolveNumber(text.trim());
    });
  });
  server.removeAllListeners('exit');
  server.stdio[3].destroy();
  server.unref();
  const end = () => server.kill('SIGTERM');
  process.once('exit', end);
  // The test runner ends a file that runs too long with SIGTERM, which skips 'exit'.
  process.once('SIGTERM', () => {
    end();
    process.exit(143);
  });
  process.env.DISPLAY = `:${number}`;
  delete process.env.XAUTHORITY;
}

if (process.env.TOLAMI_E2E_OWN_DISPLAY === '1') await startOwnDisplay();

export const buildDir = resolve(process.env.TOLAMI_BUILD_DIR || join(here, '../../build-test'));
export const appBinary = join(buildDir, 'native', 'tolami-school-launcher');
export const pageDir = join(buildDir, 'page');
export const appTitle = '톨라미 스쿨 로컬 실행기';
export const artifactsDir = join(here, 'artifacts');

export class PageRejection extends Error {
  constructor(value) {
    super(`page rejected: ${typeof value === 'string' ? value : JSON.stringify(value)}`);
    this.value = value;
  }
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

// A session bus of our own, so GtkApplication's single-instance check sees only this launch.
// It starts no services: activating the desktop portals would cost seconds per launch.
const busConfig = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${tmpdir()}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

// Removes a folder the app wrote into. WebKit's helper processes may still be ending and
// writing their caches when the app has quit, so a folder found not empty is tried again.
export function removeTree(folder) {
  rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

// Writes that bus's configuration into `folder` -> its path (for dbus-daemon or
// dbus-run-session --config-file).
export function writeSessionBusConfig(folder) {
  const config = join(folder, 'session-bus.conf');
  writeFileSync(config, busConfig);
  return config;
}

function startSessionBus(folder) {
  const config = writeSessionBusConfig(folder);
  return new Promise((resolveBus, reject) => {
    const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--nopidfile', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let text = '';
    bus.once('error', reject);
    bus.once('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
    bus.stdout.on('data', (chunk) => {
      text += chunk;
      const line = text.split('\n')[0];
      if (text.includes('\n')) {
        bus.removeAllListeners('exit');
        resolveBus({ process: bus, address: line.trim() });
      }
    });
  });
}

function waitForDriver(port, driver) {
  return poll(
    async () => {
      if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}`);
      return (await fetch(`http://127.0.0.1:${port}/status`).catch(() => null))?.ok;
    },
    `WebKitWebDriver listening on port ${port}`,
  );
}

function childPids(pid) {
  const pids = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      if (text) pids.push(...text.split(/\s+/).map(Number));
    }
  } catch {
    // the process is gone
  }
  return pids;
}

export function processTree(pid) {
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) tree.push(...childPids(tree[i]));
  return tree.flatMap((member) => {
    try {
      return [{ pid: member, name: readFileSync(`/proc/${member}/comm`, 'utf8').trim() }];
    } catch {
      return [];
    }
  });
}

export function webProcessOf(app) {
  const web = processTree(app.pid).find(({ name }) => name === 'WebKitWebProces');
  if (!web) throw new Error('the window has no web process');
  return web.pid;
}

// A process that has exited but was not reaped yet (a zombie) counts as ended.
function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

async function endProcess(pid, grace = 3000) {
  const until = Date.now() + grace;
  while (isAlive(pid) && Date.now() < until) await sleep(50);
  if (isAlive(pid)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

function waitForExit(child, timeout) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((done) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
    }, timeout);
    child.once('exit', (code) => {
      clearTimeout(timer);
      done(code);
    });
  });
}

export async function launchApp({
  dataHome,
  folderToPick,
  saveFolder,
  pageScript,
  env = {},
  waitForPage = true,
  binary = appBinary,
  args = [],
} = {}) {
  if (!existsSync(binary)) {
    throw new Error(`no program at ${binary}: build the test configuration first (scripts/build.sh test)`);
  }
  const ownsDataHome = dataHome === undefined;
  const home = ownsDataHome ? mkdtempSync(join(tmpdir(), 'tolami-app-')) : dataHome;
  mkdirSync(home, { recursive: true });
  const scratch = mkdtempSync(join(tmpdir(), 'tolami-bus-'));
  const bus = await startSessionBus(scratch);
  const appEnv = {
    ...process.env,
    XDG_DATA_HOME: home,
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    DBUS_SESSION_BUS_ADDRESS: bus.address,
    NO_AT_BRIDGE: '1',
    GTK_A11Y: 'none',
    ...env,
  };
  delete appEnv.TOLAMI_TEST_PICK_FOLDER;
  delete appEnv.TOLAMI_TEST_SAVE_FOLDER;
  delete appEnv.TOLAMI_TEST_PAGE_SCRIPT;
  if (folderToPick !== undefined) appEnv.TOLAMI_TEST_PICK_FOLDER = folderToPick;
  if (saveFolder !== undefined) appEnv.TOLAMI_TEST_SAVE_FOLDER = saveFolder;
  // Every load of the main page counts its writes in flight (windowSettled), then runs the
  // test's own script.
  appEnv.TOLAMI_TEST_PAGE_SCRIPT = join(scratch, 'page-script.js');
  writeFileSync(appEnv.TOLAMI_TEST_PAGE_SCRIPT, `(${countWritesInFlight})();\n${pageScript ?? ''}`);

  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: appEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let driverLog = '';
  driver.stderr.on('data', (chunk) => {
    driverLog = (driverLog + chunk).slice(-20000);
  });
  // The window's processes write to the driver's output: GLib's debug lines (with
  // G_MESSAGES_DEBUG in `env`) among them.
  let output = '';
  driver.stdout.on('data', (chunk) => {
    output = (output + chunk).slice(-100000);
  });

  let session;
  let ended = false;
  const quit = async () => {
    if (ended) return;
    ended = true;
    const apps = childPids(driver.pid);
    if (session) {
      try {
        await session.deleteSession();
      } catch {
        // WebKitWebDriver answers the DELETE with 404 once the window is gone.
      }
    }
    await Promise.all(apps.map((pid) => endProcess(pid)));
    driver.kill('SIGTERM');
    await waitForExit(driver, 3000);
    bus.process.kill('SIGTERM');
    await waitForExit(bus.process, 3000);
    removeTree(scratch);
    if (ownsDataHome) removeTree(home);
  };

  try {
    await waitForDriver(port, driver);
    session = await WebDriver.newSession({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: process.env.WDIO_LOG_LEVEL,
      connectionRetryCount: 0,
      capabilities: {
        'webkitgtk:browserOptions': { binary, args },
      },
    });
    await session.setTimeouts(undefined, 60000, undefined);
    if (waitForPage) {
      await waitForPageSignal(
        session,
        () => document.readyState === 'complete' && Boolean(window.__TOLAMI_HOST__),
      );
    }
  } catch (error) {
    await quit();
    error.message += `\nWebKitWebDriver log:\n${driverLog}`;
    throw error;
  }
  const [pid] = childPids(driver.pid);
  return { session, pid, env: appEnv, dataHome: home, quit, isRunning: () => isAlive(pid), output: () => output };
}

// Runs in the page: counts the host requests, the requests to the app's scheme (a file's bytes
// going to the host) and the IndexedDB transactions in flight.
function countWritesInFlight() {
  if (window.__tolamiTestIo) return;
  const io = { inFlight: 0, started: 0 };
  Object.defineProperty(window, '__tolamiTestIo', { value: io });
  const track = (promise) => {
    io.inFlight += 1;
    io.started += 1;
    const done = () => {
      io.inFlight -= 1;
    };
    Promise.resolve(promise).then(done, done);
    return promise;
  };
  const host = window.__TOLAMI_HOST__;
  if (host && typeof host.invoke === 'function') {
    const invoke = host.invoke.bind(host);
    try {
      host.invoke = (...args) => track(invoke(...args));
    } catch {
      // a bridge that cannot be wrapped is not counted
    }
  }
  const fetchOriginal = window.fetch.bind(window);
  window.fetch = (...args) => track(fetchOriginal(...args));
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (...args) {
    const opened = transaction.apply(this, args);
    track(new Promise((done) => ['complete', 'abort', 'error'].forEach((event) => opened.addEventListener(event, done))));
    return opened;
  };
}

// Waits until the page is quiet: two animation frames with none of its writes in flight and
// none started (as browser-harness's pageSettled). A check that something did NOT happen
// comes after it, never after a timer.
export function windowSettled(session) {
  return pageEval(session, async () => {
    const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const io = window.__tolamiTestIo ?? { inFlight: 0, started: 0 };
    for (let last = -1; ; ) {
      await frames();
      if (io.inFlight === 0 && io.started === last) return true;
      last = io.inFlight === 0 ? io.started : -1;
    }
  });
}

const evalScript = `
  const done = arguments[arguments.length - 1];
  const fn = new Function('return (' + arguments[0] + ')')();
  Promise.resolve()
    .then(() => fn(...arguments[1]))
    .then(
      (value) => done({ ok: true, value: value === undefined ? null : value }),
      (error) => done({ ok: false, error: error instanceof Error ? error.message : error }),
    );
`;

// Sessions left inside the preview frame: a dialog the frame's script opened kept WebDriver
// from switching back (it answers nothing else while the dialog is open). The next call in
// the page switches back first.
const sessionsInFrame = new WeakSet();

async function backToPage(session) {
  await session.switchToParentFrame();
  sessionsInFrame.delete(session);
}

export async function pageSettle(session, fn, ...args) {
  if (sessionsInFrame.has(session)) await backToPage(session);
  return session.executeAsyncScript(evalScript, [fn.toString(), args]);
}

export async function pageEval(session, fn, ...args) {
  const outcome = await pageSettle(session, fn, ...args);
  if (!outcome.ok) throw new PageRejection(outcome.error);
  return outcome.value;
}

export function waitForPageSignal(session, fn, { timeout = pollTimeout, interval = 100, args = [] } = {}) {
  return signal(() => pageSettle(session, fn, ...args), `page signal ${fn.toString()}`, { timeout, interval });
}

// Polls a settle (pageSettle or frameSettle) until its value is truthy; a script that can't
// run yet (a page or frame still navigating) counts as not yet.
function signal(settle, what, options) {
  return poll(
    async () => {
      const outcome = await settle();
      if (!outcome.ok) throw new Error(String(outcome.error));
      return outcome.value;
    },
    what,
    { ...options, retryErrors: true },
  );
}

// Runs `fn` in the preview frame's document: into the frame, the script, back to the page.
export async function frameSettle(session, fn, ...args) {
  if (sessionsInFrame.has(session)) await backToPage(session);
  const frame = await session.findElement('css selector', '#preview-frame');
  if (!frame || frame.error) return { ok: false, error: 'no preview frame' };
  await session.switchToFrame(frame);
  sessionsInFrame.add(session);
  try {
    return await session.executeAsyncScript(evalScript, [fn.toString(), args]);
  } finally {
    await backToPage(session).catch(() => {});
  }
}

export async function frameEval(session, fn, ...args) {
  const outcome = await frameSettle(session, fn, ...args);
  if (!outcome.ok) throw new PageRejection(outcome.error);
  return outcome.value;
}

export function waitForFrameSignal(session, fn, { timeout = pollTimeout, interval = 100, args = [] } = {}) {
  return signal(() => frameSettle(session, fn, ...args), `frame signal ${fn.toString()}`, { timeout, interval });
}

// Presses "미리보기 새 창" with a real click (WebKit opens windows only on a user gesture) and
// resolves to the handle of the window it opened; the session stays in the main window.
export async function openPreviewWindowByClick(session) {
  const main = await session.getWindowHandle();
  const button = await session.findElement('css selector', '#btn-open-tab');
  await session.elementClick(Object.values(button)[0]);
  return poll(async () => (await session.getWindowHandles()).find((handle) => handle !== main), 'the preview window');
}

export function waitForPreviewPage(session) {
  return waitForFrameSignal(
    session,
    () => location.href.includes('/virtual-server/') && document.readyState === 'complete',
  );
}

// The bridge clients as the page build emits them (assets/bridge-core-<hash>.js); test builds
// also serve the sources under /__test__/host/ for a page that does not load them yet.
export function importHostModule(name) {
  const assets = join(pageDir, 'assets');
  const built = existsSync(assets)
    ? readdirSync(assets).find((file) => file.startsWith(`${name}-`) && file.endsWith('.js'))
    : undefined;
  return built ? `tolami://app/assets/${built}` : `tolami://app/__test__/host/${name}.js`;
}

export async function runSecondInstance(app, { timeout = 10000 } = {}) {
  const env = { ...app.env };
  delete env.WEBKIT_INSPECTOR_SERVER;
  const child = spawn(appBinary, [], { env, stdio: 'ignore' });
  return waitForExit(child, timeout);
}

export async function screenshot(session, name) {
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, `${name}.png`);
  writeFileSync(file, Buffer.from(await session.takeScreenshot(), 'base64'));
  return file;
}

export async function clickElement(session, selector) {
  const element = await session.findElement('css selector', selector);
  if (!element || element.error) throw new Error(`no element matches ${selector}`);
  await session.elementClick(Object.values(element)[0]);
}

// Has the page download a file `name` holding `text`, as its ZIP export does (a link to a
// Blob, clicked), after `delayMs`: the host may answer the download in a loop of its own,
// which the script that asked must not be waiting in.
export async function downloadFromPage(session, name, text, delayMs = 0) {
  await pageEval(
    session,
    (name, text, delayMs) => {
      setTimeout(() => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([text], { type: 'application/zip' }));
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
      }, delayMs);
    },
    name,
    text,
    delayMs,
  );
}

export async function clickInPage(session, selector) {
  await pageEval(session, (selector) => document.querySelector(selector).click(), selector);
}

export function waitForPageReady(session) {
  return waitForPageSignal(session, () => document.documentElement.dataset.pageReady === 'true');
}

export async function openFolderThroughModal(session, { click = clickInPage } = {}) {
  await waitForPageReady(session);
  await clickThroughFolderModal((selector) => click(session, selector));
}

export async function answerConfirms(session, answer) {
  await pageEval(
    session,
    (answer) => {
      window.__confirms = window.__confirms ?? [];
      window.confirm = (message) => {
        window.__confirms.push(message);
        return answer;
      };
    },
    answer,
  );
}

export const confirmsAsked = (session) => pageEval(session, () => window.__confirms ?? []);

export function findWindows(title) {
  const found = spawnSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { encoding: 'utf8' });
  return found.stdout.trim().split('\n').filter(Boolean);
}

export async function pressKeyOnWindow(title, key, { timeout } = {}) {
  const ids = await poll(() => findWindows(title).length > 0 && findWindows(title), `a window titled "${title}"`, { timeout });
  const id = ids[ids.length - 1];
  sendKeyToWindow(id, key);
  return id;
}

export function sendKeyToWindow(windowId, key) {
  spawnSync('xdotool', ['windowfocus', '--sync', String(windowId)]);
  const [command, text] = key.startsWith('type:') ? ['type', key.slice(5)] : ['key', key];
  const sent = spawnSync('xdotool', [command, '--clearmodifiers', text], { encoding: 'utf8' });
  if (sent.status !== 0) throw new Error(`xdotool ${command} ${text} failed: ${sent.stderr}`);
}

// A few lines of Xlib, compiled once per test process: neither xdotool nor Xvfb can send
// the close request that GTK turns into "delete-event".
const closeWindowSource = `#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (!display || argc != 2) return 1;
  Window window = strtoul(argv[1], NULL, 0);
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
`;
let closeWindowTool;

export function requestWindowClose(windowId) {
  if (!/^\d+$/.test(String(windowId))) throw new Error(`no window to close: ${windowId}`);
  if (!closeWindowTool) {
    const folder = mkdtempSync(join(tmpdir(), 'tolami-close-'));
    writeFileSync(join(folder, 'close.c'), closeWindowSource);
    const built = spawnSync('cc', ['-o', join(folder, 'close'), join(folder, 'close.c'), '-lX11'], { encoding: 'utf8' });
    if (built.status !== 0) throw new Error(`compiling the close helper failed: ${built.stderr}`);
    closeWindowTool = join(folder, 'close');
    process.once('exit', () => rmSync(folder, { recursive: true, force: true }));
  }
  const sent = spawnSync(closeWindowTool, [String(windowId)], { encoding: 'utf8' });
  if (sent.status !== 0) throw new Error(`sending WM_DELETE_WINDOW to ${windowId} failed`);
}
