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
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { clickThroughFolderModal } from './folder-modal.js';
import {
  artifactsDir,
  clickElement,
  frameEval,
  frameSettle,
  isAlive,
  PageRejection,
  pageEval,
  pageSettle,
  processTree,
  removeTree,
  screenshot,
  startDriverSession,
  startSessionBus,
  waitForExit,
  waitForFrameSignal,
  waitForPageSignal,
  writeSessionBusConfig,
} from './webdriver-session.js';

// The session and the calls into the page are webdriver-session.js's, shared with the
// browser road in WebKitGTK's MiniBrowser.
export {
  artifactsDir,
  clickElement,
  frameEval,
  frameSettle,
  PageRejection,
  pageEval,
  pageSettle,
  processTree,
  removeTree,
  screenshot,
  waitForFrameSignal,
  waitForPageSignal,
  writeSessionBusConfig,
};
import { poll, pollTimeout, sleep } from './wait.js';

// With TOLAMI_E2E_OWN_DISPLAY=1 (run-e2e.js sets it) each test process starts an X server of
// its own: window tests then run side by side, and xdotool's searches by title and the keys it
// sends reach only this process's windows.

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

export function webProcessOf(app) {
  const web = processTree(app.pid).find(({ name }) => name === 'WebKitWebProces');
  if (!web) throw new Error('the window has no web process');
  return web.pid;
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

  let driven;
  let ended = false;
  const quit = async () => {
    if (ended) return;
    ended = true;
    await driven?.end();
    bus.process.kill('SIGTERM');
    await waitForExit(bus.process, 3000);
    removeTree(scratch);
    if (ownsDataHome) removeTree(home);
  };

  try {
    driven = await startDriverSession({ binary, args, env: appEnv });
    if (waitForPage) {
      await waitForPageSignal(
        driven.session,
        () => document.readyState === 'complete' && Boolean(window.__TOLAMI_HOST__),
      );
    }
  } catch (error) {
    await quit();
    throw error;
  }
  const { session, pid, output } = driven;
  return { session, pid, env: appEnv, dataHome: home, quit, isRunning: () => isAlive(pid), output };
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
