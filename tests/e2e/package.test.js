// The Debian package as a classroom machine gets it: scripts/package.sh builds it in build/
// (never build-test/), the test unpacks it into a temporary root, checks what it holds and
// what it depends on, runs Debian's validators, and starts the packaged executable under
// this display with a fresh home, its own session bus and the root's icon theme.

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { appTitle, findWindows, removeTree, requestWindowClose, writeSessionBusConfig } from './desktop-harness.js';

const repoRoot = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const appId = 'kr.tolami.school.launcher';
const packageName = 'tolami-school-launcher';
import { poll, sleep } from './wait.js';

let debFile;
let root;

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...options });
  if (result.error) throw result.error;
  return result;
}

function desktopEntry() {
  const text = readFileSync(join(root, `usr/share/applications/${appId}.desktop`), 'utf8');
  return Object.fromEntries(
    text
      .split('\n')
      .filter((line) => line.includes('='))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );
}

before(() => {
  const built = run('bash', ['scripts/package.sh'], { cwd: repoRoot, stdio: ['ignore', 'pipe', 'inherit'] });
  assert.equal(built.status, 0, 'scripts/package.sh should build the package');
  debFile = join(repoRoot, built.stdout.trim().split('\n').at(-1));
  const version = readFileSync(join(repoRoot, 'CMakeLists.txt'), 'utf8').match(/project\(\S+ VERSION (\S+)/)[1];
  assert.equal(debFile, join(repoRoot, `build/${packageName}_${version}_amd64.deb`), 'the package is named after the project version');
  root = mkdtempSync(join(tmpdir(), 'tolami-deb-root-'));
  assert.equal(run('dpkg-deb', ['-x', debFile, root]).status, 0, 'dpkg-deb -x should unpack the package');
});

after(() => {
  if (root) rmSync(root, { recursive: true, force: true });
});

// The web process extension, among the package's private files.
const extensionPath = `/usr/lib/${packageName}/web-extensions/libtolami_bundle_extension.so`;

test('the package holds the release executable, its menu entry, icons, metadata and documents under /usr', () => {
  const listing = run('dpkg-deb', ['--contents', debFile]).stdout;
  const files = listing
    .split('\n')
    .filter((line) => line.startsWith('-'))
    .map((line) => line.slice(line.indexOf('./') + 1));
  const expected = [
    `/usr/bin/${packageName}`,
    extensionPath,
    `/usr/share/applications/${appId}.desktop`,
    `/usr/share/icons/hicolor/scalable/apps/${appId}.svg`,
    ...[48, 128, 256].map((size) => `/usr/share/icons/hicolor/${size}x${size}/apps/${appId}.png`),
    `/usr/share/metainfo/${appId}.metainfo.xml`,
    `/usr/share/man/man1/${packageName}.1.gz`,
    `/usr/share/doc/${packageName}/copyright`,
    `/usr/share/doc/${packageName}/changelog.gz`,
  ];
  assert.deepEqual([...files].sort(), [...expected].sort(), 'the package should hold exactly these files');

  for (const size of [48, 128, 256]) {
    const png = readFileSync(join(root, `usr/share/icons/hicolor/${size}x${size}/apps/${appId}.png`));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `the ${size}px icon is ${size}×${size}`);
  }
  const executable = join(root, `usr/bin/${packageName}`);
  assert.equal(statSync(executable).mode & 0o777, 0o755, 'the executable is rwxr-xr-x');
  const binary = readFileSync(executable);
  for (const seam of ['TOLAMI_TEST_PICK_FOLDER', 'TOLAMI_TEST_PICK_DELAY_MS', 'TOLAMI_TEST_PAGE_SCRIPT', 'automation-started']) {
    assert.equal(binary.includes(seam), false, `a release build carries no test seam, but ${seam} is in the executable`);
  }

  const entry = desktopEntry();
  assert.equal(entry.Name, appTitle);
  assert.equal(entry.Exec.split(' ')[0], packageName, 'the menu entry starts the packaged executable');
  assert.equal(entry.Icon, appId, 'the menu entry shows the packaged icon');
  assert.equal(entry.Categories, 'Education;', 'one menu category');
});

test('the package depends on the runtime libraries that dpkg-shlibdeps found, and on no build or test tools', () => {
  const depends = run('dpkg-deb', ['--field', debFile, 'Depends']).stdout.trim();
  const names = depends.split(',').map((part) => part.trim().split(/[\s(]/)[0]);
  for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libbrotli1', 'libstdc++6']) {
    assert.ok(names.includes(library), `Depends should name ${library}: ${depends}`);
  }
  // A Korean font (either of Debian's two) and an emoji font, so that the window shows its
  // text on a machine that has none.
  const parts = depends.split(',').map((part) => part.trim());
  assert.ok(parts.includes('fonts-noto-cjk | fonts-nanum'), `Depends should name a Korean font: ${depends}`);
  assert.ok(names.includes('fonts-noto-color-emoji'), `Depends should name an emoji font: ${depends}`);
  const tools = /^(nodejs|npm|cmake|g\+\+.*|gcc.*|build-essential|pkg-config|.*-dev|googletest|xvfb|xdotool|chromium|webkit2gtk-driver|librsvg2-bin)$/;
  assert.deepEqual(names.filter((name) => tools.test(name)), [], `Depends should name no build or test tool: ${depends}`);
});

test('desktop-file-validate, appstreamcli and lintian find no errors', (t) => {
  const checks = [
    ['desktop-file-validate', [join(root, `usr/share/applications/${appId}.desktop`)]],
    ['appstreamcli', ['validate', '--no-net', '--no-color', join(root, `usr/share/metainfo/${appId}.metainfo.xml`)]],
    ['lintian', ['--fail-on', 'error', debFile]],
  ];
  for (const [tool, args] of checks) {
    const checked = run(tool, args, { env: { ...process.env, LC_ALL: 'C.UTF-8' } });
    const report = `${checked.stdout}${checked.stderr}`.trim();
    if (report) t.diagnostic(`${tool}:\n${report}`);
    assert.equal(checked.status, 0, `${tool} should pass:\n${report}`);
    assert.doesNotMatch(checked.stdout, /^E: |error:/m, `${tool} should report no errors:\n${report}`);
  }
});

// What the X server looked like when the window could not open (a run once found the display
// refused without a reason).
function displayState() {
  const { DISPLAY: display, XAUTHORITY: authority } = process.env;
  const info = run('xdpyinfo', []);
  const clients = run('xlsclients', ['-a']);
  return [
    `DISPLAY=${display} XAUTHORITY=${authority} (${authority && existsSync(authority) ? 'present' : 'missing'})`,
    `xdpyinfo: exit ${info.status} ${(info.stderr || '').trim()}`,
    `X clients: ${(clients.stdout || '').trim().split('\n').filter(Boolean).length}`,
  ].join('\n');
}

function windowProperty(windowId, name) {
  return run('xprop', ['-id', windowId, name]).stdout;
}

test('the packaged executable opens its window, with the icon and the class its menu entry names, and ends when it is closed', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tolami-deb-home-'));
  const busFile = writeSessionBusConfig(home);
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    // As if installed: the icon theme looks into the unpacked root before the system.
    XDG_DATA_DIRS: `${join(root, 'usr/share')}:/usr/share`,
    NO_AT_BRIDGE: '1',
    // The host's and the web extension's debug lines: where it looks for the extension, and
    // that the page's process loaded it.
    G_MESSAGES_DEBUG: 'tolami',
  };
  const app = spawn('dbus-run-session', [`--config-file=${busFile}`, '--', join(root, `usr/bin/${packageName}`)], {
    env,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  app.stderr.on('data', (chunk) => (errors += chunk));
  // GLib writes debug lines to standard output.
  let output = '';
  app.stdout.on('data', (chunk) => (output += chunk));
  const exited = new Promise((done) => app.once('exit', (code, signal) => done({ code, signal })));
  try {
    const windowId = await poll(() => {
      assert.equal(app.exitCode, null, `the packaged executable ended before showing its window:\n${errors}\n${displayState()}`);
      return findWindows(appTitle)[0];
    }, `a window titled "${appTitle}"`).catch((error) => assert.fail(`${error.message}:\n${errors}`));

    const entry = desktopEntry();
    const wmClass = windowProperty(windowId, 'WM_CLASS').match(/= "(.*)", "(.*)"/);
    assert.ok(wmClass, 'the window has a WM_CLASS');
    assert.equal(wmClass[2], entry.StartupWMClass, "the menu entry's StartupWMClass is the window's class");
    assert.match(windowProperty(windowId, '_GTK_APPLICATION_ID'), new RegExp(`= "${appId}"`), 'the window carries the application id');
    assert.match(windowProperty(windowId, '_NET_WM_ICON'), /Icon \(48 x 48\)/, "the window's icon comes from the packaged icons");

    await poll(() => output.includes('the bundle web extension is loaded'), 'the web extension loaded').catch(() => {});
    assert.ok(
      output.includes(`web extensions from ${join(root, extensionPath, '..')}`),
      `the packaged executable looks for its web extension inside the unpacked package:\n${output}`,
    );
    assert.ok(output.includes('the bundle web extension is loaded'), `the page's process loads the packaged web extension:\n${output}`);

    requestWindowClose(windowId);
    const ending = await Promise.race([exited, sleep(15000).then(() => 'still running')]);
    assert.deepEqual(ending, { code: 0, signal: null }, `closing the window should end the application:\n${errors}`);
  } finally {
    if (app.exitCode === null && app.signalCode === null) {
      try {
        process.kill(-app.pid, 'SIGKILL');
      } catch {
        // already gone
      }
      await exited;
    }
    // The page's and the drawing's processes may still be writing their caches into it.
    removeTree(home);
  }
});
