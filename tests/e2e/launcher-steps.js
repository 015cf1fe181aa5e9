// Steps shared by the desktop-road tests (the launcher's above all): project folders on
// disk, a stand-in for the system browser, the project server's port, and waiting for a
// download the window writes.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createConnection } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { launchApp, openFolderThroughModal, waitForPageSignal } from './desktop-harness.js';
import { poll } from './wait.js';

// wait.js's poll, under the name the window tests know.
export const waitFor = (check, what, timeout) => poll(check, what, { timeout });

// files: path -> string or bytes; "a/b.css" creates the folder "a".
export function writeProject(folder, files) {
  for (const [path, content] of Object.entries(files)) {
    const file = join(folder, path);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, content);
  }
}

// A window with a project open at the workspace: `files` written into a scratch folder named
// `name`, chosen through the home card, in a window started with `launch` (launchApp's
// options). -> { app, session, folder, scratch, close() }; close quits the app and removes the
// folder.
export async function openProjectWindow(name, files, launch = {}) {
  const scratch = mkdtempSync(join(tmpdir(), `tolami-${name}-`));
  const folder = join(scratch, name);
  writeProject(folder, files);
  const app = await launchApp({ folderToPick: folder, ...launch });
  const close = async () => {
    await app.quit();
    rmSync(scratch, { recursive: true, force: true });
  };
  try {
    await openFolderThroughModal(app.session);
    await waitForPageSignal(app.session, () => !document.getElementById('workspace-view').classList.contains('hidden'));
  } catch (error) {
    await close();
    throw error;
  }
  return { app, session: app.session, folder, scratch, close };
}

// xdg-open in scratch/bin that appends its one argument to a file, so no real browser opens.
// -> { path (a PATH with it first), opened() (the addresses so far, whole lines only: the
// file appears before the stub has written its line) }.
export function stubBrowser(scratch) {
  const bin = join(scratch, 'bin');
  mkdirSync(bin, { recursive: true });
  const record = join(scratch, 'opened-urls.txt');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$1" >> '${record}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  return {
    path: `${bin}:${process.env.PATH}`,
    opened: () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').slice(0, -1) : []),
  };
}

// The window writes a download while the page goes on: wait until the file's size settles.
export async function waitForDownload(file) {
  let size = -1;
  await waitFor(() => {
    if (!existsSync(file)) return false;
    const now = statSync(file).size;
    const settled = now > 0 && now === size;
    size = now;
    return settled;
  }, `the download ${file}`);
  return readFileSync(file);
}

// Whether something accepts connections on this loopback port.
export function portIsListening(port) {
  return new Promise((done) => {
    const socket = createConnection({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      done(true);
    });
    socket.once('error', () => done(false));
  });
}

// The server names localhost in its address but listens on 127.0.0.1 only.
export const loopback = (url) => url.replace('http://localhost:', 'http://127.0.0.1:');
