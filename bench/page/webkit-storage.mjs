// What WebKitGTK's MiniBrowser gives a page served from 127.0.0.1 of the storage the browser
// road needs (storage-probe.mjs), in each way of starting it: driven by WebKitWebDriver (an
// automation session, as the end-to-end tests run it) and started by hand, with the Storage
// and File System features and without, in a data folder of its own or private. A second
// start in the same data folder tells whether a file outlives the browser.
//   bench/page/webkit-storage.sh      (needs a display; Xvfb is started when there is none)
// Prints one block per way of starting; asserts nothing.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  removeTree,
  startDriverSession,
  startSessionBus,
  waitForExit,
} from '../../tests/e2e/webdriver-session.js';
import { keepDataPreload, miniBrowser, webkitFeatures } from '../../tests/e2e/webkit-harness.js';
import { printFindings, startProbeServer } from './storage-probe.mjs';

const features = `--features=${webkitFeatures}`;
const withoutAccessHandle = `--features=${webkitFeatures.replace(',+AccessHandle', '')}`;

async function withBrowserEnv(dataHome, fn, extraEnv = {}) {
  const scratch = mkdtempSync(join(tmpdir(), 'tolami-probe-bus-'));
  const bus = await startSessionBus(scratch);
  const env = {
    ...process.env,
    XDG_DATA_HOME: dataHome,
    XDG_CACHE_HOME: join(dataHome, '.cache'),
    XDG_CONFIG_HOME: join(dataHome, '.config'),
    DBUS_SESSION_BUS_ADDRESS: bus.address,
    NO_AT_BRIDGE: '1',
    ...extraEnv,
  };
  try {
    return await fn(env);
  } finally {
    bus.process.kill('SIGTERM');
    await waitForExit(bus.process, 3000);
    removeTree(scratch);
  }
}

// Through WebKitWebDriver: MiniBrowser is started with --automation and the session's page
// is navigated to the probe.
async function driven(server, dataHome, args, extraEnv) {
  return withBrowserEnv(dataHome, async (env) => {
    const browser = await startDriverSession({ binary: miniBrowser, args, env });
    try {
      const report = server.report();
      await browser.session.navigateTo(server.url);
      return await report;
    } finally {
      await browser.end();
    }
  }, extraEnv);
}

// The same, with MiniBrowser's ephemeral data manager replaced by the one it makes when
// started by hand (webkit-harness.js's keepDataPreload).
const drivenKeepingData = (server, dataHome, args) => driven(server, dataHome, args, { LD_PRELOAD: keepDataPreload() });

// By hand: MiniBrowser opens the probe's address itself, with no automation.
async function byHand(server, dataHome, args) {
  return withBrowserEnv(dataHome, async (env) => {
    const browser = spawn(miniBrowser, [...args, server.url], { env, stdio: 'ignore' });
    try {
      return await server.report();
    } finally {
      browser.kill('SIGTERM');
      await waitForExit(browser, 5000);
    }
  });
}

const ways = [
  { label: 'WebDriver session, --automation (no features)', run: driven, args: ['--automation'] },
  { label: `WebDriver session, --automation ${features}`, run: driven, args: ['--automation', features] },
  { label: `by hand, --private ${features}`, run: byHand, args: ['--private', features] },
  { label: `by hand, ${withoutAccessHandle} (a data folder of its own)`, run: byHand, args: [withoutAccessHandle] },
  { label: `by hand, ${features} (a data folder of its own)`, run: byHand, args: [features], again: true },
  {
    label: `WebDriver session, --automation ${features}, the ephemeral data manager replaced by a kept one`,
    run: drivenKeepingData,
    args: ['--automation', features],
    again: true,
  },
];

const only = process.env.WAYS ? process.env.WAYS.split(',').map(Number) : null;
const server = await startProbeServer();
try {
  for (const [index, { label, run, args, again }] of ways.entries()) {
    if (only && !only.includes(index + 1)) continue;
    const dataHome = mkdtempSync(join(tmpdir(), 'tolami-probe-data-'));
    try {
      printFindings(`${index + 1}. ${label}`, await run(server, dataHome, args));
      if (again) printFindings(`${index + 1}. the same again, same data folder`, await run(server, dataHome, args));
    } catch (error) {
      console.log(`\n== ${index + 1}. ${label}\n   did not report: ${error.message.split('\n')[0]}`);
    } finally {
      removeTree(dataHome);
    }
  }
} finally {
  await server.close();
}
