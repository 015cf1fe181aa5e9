// A WebKitGTK program driven through WebKitWebDriver (W3C WebDriver): the session and the
// calls into its page, shared by the desktop window's harness (desktop-harness.js) and the
// browser road in WebKitGTK's MiniBrowser (webkit-harness.js). Needs a display.
//
// Exports
//   startDriverSession({ binary, args, env, timeout, capabilities })
//                                 starts a private WebKitWebDriver on a free port of 127.0.0.1
//                                 and a session whose browser is `binary` started with `args`
//                                 (capabilities `webkitgtk:browserOptions`, and any more W3C
//                                 `capabilities`), both with `env` -> driven (below). On a failure the driver is ended and its
//                                 log is added to the error's message.
//   driven = { session, pid, end(), output(), isRunning() }
//     session  a `webdriver` client (W3C): navigateTo, getTitle, findElement, elementClick,
//              executeAsyncScript, takeScreenshot, ...
//     pid      the browser's process (the driver's child).
//     end()    ends the session, the browser (its processes get 3 s, then SIGKILL) and the
//              driver; safe to call twice.
//     output() the last 100,000 characters the browser's processes wrote to standard output.
//   pageEval(session, fn, ...args)
//                                 runs `async fn(...args)` in the page (fn is serialised, so
//                                 it can't close over test variables; args must be JSON) and
//                                 returns its result. A rejection throws a PageRejection whose
//                                 `.value` is the rejected value as it was (string or error
//                                 message).
//   pageSettle(session, fn, ...args)
//                                 the same, but returns { ok: true, value } or
//                                 { ok: false, error } instead of throwing (null when a load
//                                 of the page or a dialog ended the script).
//   waitForPageSignal(session, fn, { timeout = pollTimeout, interval = 100, args = [] })
//                                 polls `fn(...args)` in the page until it returns a truthy
//                                 value and returns that value; fails after `timeout` ms.
//   frameEval, frameSettle, waitForFrameSignal
//                                 the same three in the document of the page's preview frame
//                                 (#preview-frame): WebDriver switches into the frame for each
//                                 call and back after it.
//   clickElement(session, selector)  a real click (user activation) on the first match.
//   screenshot(session, name)     saves tests/e2e/artifacts/<name>.png -> its path.
//   artifactsDir                  tests/e2e/artifacts (git-ignored).
//   processTree(pid)              the process and all it started, parents first ->
//                                 [{ pid, name }] (name: the kernel's 15-character one).
//   startSessionBus(folder)       a private D-Bus session bus (configuration written into
//                                 folder) -> { process, address }: GtkApplication's
//                                 single-instance check then sees only this launch.
//   writeSessionBusConfig(folder) writes that bus's configuration (no services) -> its path.
//   removeTree(folder)            removes a folder a browser wrote into, trying again while
//                                 WebKit's ending helper processes still write caches there.
//   childPids(pid), isAlive(pid), waitForExit(child, timeout), freePort(), sleep(ms)
//                                 the process and port helpers the harnesses share.

import { spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { poll, pollTimeout, sleep } from './wait.js';

// The client logs every request and every expected failure (a poll for a dialog that is not
// there yet); tests report what matters themselves. WDIO_LOG_LEVEL=info brings it back.
process.env.WDIO_LOG_LEVEL ??= 'silent';
const { default: WebDriver } = await import('webdriver');

export const artifactsDir = join(fileURLToPath(new URL('.', import.meta.url)), 'artifacts');

export class PageRejection extends Error {
  constructor(value) {
    super(`page rejected: ${typeof value === 'string' ? value : JSON.stringify(value)}`);
    this.value = value;
  }
}

export { sleep };

// A WebDriver process left over from an earlier run keeps its port, and a new session on it
// hangs instead of failing: every session gets a port of its own.
export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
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

export function childPids(pid) {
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

// A process that has exited but was not reaped yet (a zombie) counts as ended.
export function isAlive(pid) {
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

export function waitForExit(child, timeout) {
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

export async function startDriverSession({ binary, args = [], env = process.env, timeout = 60000, capabilities = {} }) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let driverLog = '';
  driver.stderr.on('data', (chunk) => {
    driverLog = (driverLog + chunk).slice(-20000);
  });
  // The browser's processes write to the driver's output: GLib's debug lines among them.
  let output = '';
  driver.stdout.on('data', (chunk) => {
    output = (output + chunk).slice(-100000);
  });

  let session;
  let ended = false;
  const end = async () => {
    if (ended) return;
    ended = true;
    const browsers = childPids(driver.pid);
    if (session) {
      try {
        await session.deleteSession();
      } catch {
        // WebKitWebDriver answers the DELETE with 404 once the window is gone.
      }
    }
    await Promise.all(browsers.map((pid) => endProcess(pid)));
    driver.kill('SIGTERM');
    await waitForExit(driver, 3000);
  };

  try {
    await waitForDriver(port, driver);
    session = await WebDriver.newSession({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: process.env.WDIO_LOG_LEVEL,
      connectionRetryCount: 0,
      capabilities: { ...capabilities, 'webkitgtk:browserOptions': { binary, args } },
    });
    await session.setTimeouts(undefined, timeout, undefined);
  } catch (error) {
    await end();
    error.message += `\nWebKitWebDriver log:\n${driverLog}`;
    throw error;
  }
  const [pid] = childPids(driver.pid);
  return { session, pid, end, output: () => output, isRunning: () => isAlive(pid) };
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

export function startSessionBus(folder) {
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

// A rejection comes back under `rejected`: the client takes any answer whose value has an
// `error` field for a WebDriver error of its own and throws it.
const evalScript = `
  const done = arguments[arguments.length - 1];
  const fn = new Function('return (' + arguments[0] + ')')();
  Promise.resolve()
    .then(() => fn(...arguments[1]))
    .then(
      (value) => done({ ok: true, value: value === undefined ? null : value }),
      (error) => done({ ok: false, rejected: error instanceof Error ? error.message : error }),
    );
`;

// A script that a load of the page or a dialog ended gets null from WebKitWebDriver.
const settled = (outcome) => (outcome === null || outcome.ok ? outcome : { ok: false, error: outcome.rejected });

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
  return settled(await session.executeAsyncScript(evalScript, [fn.toString(), args]));
}

export async function pageEval(session, fn, ...args) {
  const outcome = await pageSettle(session, fn, ...args);
  if (!outcome?.ok) throw new PageRejection(outcome?.error ?? 'no answer: the script was ended');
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
      if (!outcome?.ok) throw new Error(String(outcome?.error));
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
    return settled(await session.executeAsyncScript(evalScript, [fn.toString(), args]));
  } finally {
    await backToPage(session).catch(() => {});
  }
}

export async function frameEval(session, fn, ...args) {
  const outcome = await frameSettle(session, fn, ...args);
  if (!outcome?.ok) throw new PageRejection(outcome?.error ?? 'no answer: the script was ended');
  return outcome.value;
}

export function waitForFrameSignal(session, fn, { timeout = pollTimeout, interval = 100, args = [] } = {}) {
  return signal(() => frameSettle(session, fn, ...args), `frame signal ${fn.toString()}`, { timeout, interval });
}

export async function clickElement(session, selector) {
  const element = await session.findElement('css selector', selector);
  if (!element || element.error) throw new Error(`no element matches ${selector}`);
  await session.elementClick(Object.values(element)[0]);
}

export async function screenshot(session, name) {
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, `${name}.png`);
  writeFileSync(file, Buffer.from(await session.takeScreenshot(), 'base64'));
  return file;
}
