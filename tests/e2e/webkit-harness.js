// Browser-road harness in Safari's engine: the built page served from 127.0.0.1 (as
// browser-harness.js serves it, the preview on a second port) in WebKitGTK's MiniBrowser,
// driven through WebKitWebDriver (webdriver-session.js, as the window's harness drives the
// window). Needs a display: scripts/test.sh starts Xvfb when there is none. Like Safari,
// MiniBrowser has no folder chooser: the home card uploads a folder.
//
// Exports
//   miniBrowser, webkitFeatures   the browser and the features it is started with.
//   openWebKitPage(options?)      the page server and MiniBrowser at the page's index.html,
//                                 waiting until start-up has finished (html[data-page-ready])
//                                 -> webkit (below). options:
//                                   dir           the page build (browser-harness.js's pageDir).
//                                   dataHome      the folder MiniBrowser keeps its data in
//                                                 (IndexedDB, the origin-private file system,
//                                                 the service worker's caches); default a
//                                                 fresh temp folder that close() removes. Pass
//                                                 the same folder to two launches to test a
//                                                 new start of the browser (the page is then
//                                                 served on the same port: pass `server`).
//                                   server        a startPageServer() to serve from (close()
//                                                 leaves it open); default a new one.
//                                   keepData      false: MiniBrowser's own ephemeral session,
//                                                 where getDirectory() rejects (default true).
//                                   path          '/index.html'; waitReady true.
//                                   features      the --features list (webkitFeatures).
//                                   prompts       WebDriver's unhandledPromptBehavior: what
//                                                 becomes of a confirm or alert that the next
//                                                 command meets ('dismiss and notify', the
//                                                 standard's default, fails that command;
//                                                 'ignore' fails it and leaves the dialog
//                                                 open for the test to read and answer, as
//                                                 webkit-steps.js's webkitRoad does).
//                                   size          the window's { width, height } (1400 × 1000).
//   webkit = { session, url, previewUrl, server, dataHome, downloads, reload(), close() }
//     session  the `webdriver` client; pageEval and the rest of webdriver-session.js take it.
//     downloads  the folder MiniBrowser saves downloads in, without asking, under their
//              suggested names.
//     reload() loads the page again and waits until it is ready.
//   waitForWebKitReady(session)   waits for html[data-page-ready="true"].
//   keepDataPreload()             the library that keeps MiniBrowser's data (below).
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pageDir, startPageServer } from './browser-harness.js';
import {
  removeTree,
  startDriverSession,
  startSessionBus,
  waitForExit,
  waitForPageSignal,
} from './webdriver-session.js';

export const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// WebKitGTK ships these off; Safari ships them on. FileSystemFileHandle.createWritable is
// there only with both FileSystemWritableStream and AccessHandle (measured, 2.50).
export const webkitFeatures = '+StorageAPI,+StorageAPIEstimate,+FileSystem,+FileSystemWritableStream,+AccessHandle';

// MiniBrowser in automation mode (as WebKitWebDriver starts it) always makes its website data
// manager with webkit_website_data_manager_new_ephemeral(): an ephemeral session has no
// folder for the origin-private file system, so navigator.storage.getDirectory() rejects
// with "UnknownError" there (as with --private), and MiniBrowser has no option for a data
// folder. Preloaded into it, this answers that call with the manager MiniBrowser makes when
// started by hand, webkit_website_data_manager_new(NULL), which keeps its data below
// XDG_DATA_HOME and XDG_CACHE_HOME, as Safari keeps a site's data. It finds the function at
// the call, so that a process without WebKit (the driver) loads it too.
const keepDataSource = `#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
typedef void *(*manager_new)(const char *first_option, ...);
void *webkit_website_data_manager_new_ephemeral(void) {
  manager_new make = (manager_new)dlsym(RTLD_DEFAULT, "webkit_website_data_manager_new");
  return make ? make(NULL) : NULL;
}
`;
let keepDataLibrary;

// -> the path of the compiled library, built once per test process.
export function keepDataPreload() {
  if (!keepDataLibrary) {
    const folder = mkdtempSync(join(tmpdir(), 'tolami-keep-data-'));
    writeFileSync(join(folder, 'keep-data.c'), keepDataSource);
    const library = join(folder, 'keep-data.so');
    const built = spawnSync('cc', ['-shared', '-fPIC', '-o', library, join(folder, 'keep-data.c'), '-ldl'], { encoding: 'utf8' });
    if (built.status !== 0) throw new Error(`compiling the data-keeping library failed: ${built.stderr}`);
    keepDataLibrary = library;
    process.once('exit', () => rmSync(folder, { recursive: true, force: true }));
  }
  return keepDataLibrary;
}

export function waitForWebKitReady(session) {
  return waitForPageSignal(session, () => document.documentElement.dataset.pageReady === 'true', { timeout: 60000 });
}

export async function openWebKitPage({
  dir = pageDir,
  dataHome,
  server: givenServer,
  keepData = true,
  path = '/index.html',
  waitReady = true,
  size = { width: 1400, height: 1000 },
  features = webkitFeatures,
  prompts = 'dismiss and notify',
} = {}) {
  const ownsDataHome = dataHome === undefined;
  const home = ownsDataHome ? mkdtempSync(join(tmpdir(), 'tolami-webkit-')) : dataHome;
  mkdirSync(home, { recursive: true });
  const scratch = mkdtempSync(join(tmpdir(), 'tolami-webkit-bus-'));
  const server = givenServer ?? (await startPageServer(dir, { previewOrigin: true }));
  let downloads;
  let bus;
  let browser;
  let ended = false;
  const close = async () => {
    if (ended) return;
    ended = true;
    await browser?.end();
    if (bus) {
      bus.process.kill('SIGTERM');
      await waitForExit(bus.process, 3000);
    }
    if (!givenServer) await server.close();
    removeTree(scratch);
    if (ownsDataHome) removeTree(home);
  };
  try {
    bus = await startSessionBus(scratch);
    // MiniBrowser saves a download, without asking, in the user's download folder, which GLib
    // reads from user-dirs.dirs.
    downloads = join(home, 'downloads');
    mkdirSync(downloads, { recursive: true });
    mkdirSync(join(home, '.config'), { recursive: true });
    writeFileSync(join(home, '.config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    const env = {
      ...process.env,
      XDG_DATA_HOME: home,
      XDG_CACHE_HOME: join(home, '.cache'),
      XDG_CONFIG_HOME: join(home, '.config'),
      DBUS_SESSION_BUS_ADDRESS: bus.address,
      NO_AT_BRIDGE: '1',
      GTK_A11Y: 'none',
    };
    if (keepData) env.LD_PRELOAD = keepDataPreload();
    browser = await startDriverSession({
      binary: miniBrowser,
      args: ['--automation', `--features=${features}`],
      env,
      capabilities: { unhandledPromptBehavior: prompts },
    });
    const { session } = browser;
    await session.setWindowRect(0, 0, size.width, size.height);
    await session.navigateTo(server.url + path);
    if (waitReady) await waitForWebKitReady(session);
    const reload = async () => {
      await session.refresh();
      await waitForWebKitReady(session);
    };
    return { session, url: server.url, previewUrl: server.previewUrl, server, dataHome: home, downloads, reload, close };
  } catch (error) {
    await close();
    throw error;
  }
}
