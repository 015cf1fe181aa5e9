// Steps shared by the editor and file-operation tests on the browser road: opening an
// OPFS folder through the folder modal, reading the editor, the folder and the project file
// map, typing, waiting for dialogs.

import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openFolderThroughModal, readOpfsFile, withPage } from './browser-harness.js';
import { poll, pollTimeout } from './wait.js';
import { readZip } from './zip-reader.js';

// Opens `files` (path -> text or bytes) as OPFS folder `name` through the home card and
// waits until the workspace shows `firstFile` in the editor (or, for none, the list).
export async function openProjectFolder(session, name, files, firstFile = 'index.html') {
  const { page } = session;
  await openFolderThroughModal(page, name, files);
  await page.waitForSelector('#workspace-view:not(.hidden)');
  if (firstFile) await waitForEditorFile(page, firstFile);
}

// A page in the shared browser with `files` opened as OPFS folder `name` (as
// openProjectFolder), then body(session); the page is closed afterwards.
export async function withProject(name, files, body, firstFile) {
  await withPage({ shared: true }, async (session) => {
    await openProjectFolder(session, name, files, firstFile);
    await body(session);
  });
}

// The path of the model the editor shows, or null.
export function editorPath(page) {
  return page.evaluate(() => {
    const editor = window.monaco?.editor.getEditors()[0];
    const model = editor?.getModel();
    return model ? decodeURIComponent(model.uri.path).replace(/^\//, '') : null;
  });
}

export async function waitForEditorFile(page, path) {
  await page.waitForFunction(
    (path) => {
      const editor = window.monaco?.editor.getEditors()[0];
      const model = editor?.getModel();
      return (
        model &&
        decodeURIComponent(model.uri.path) === `/${path}` &&
        document.getElementById('active-tab-name').textContent === path
      );
    },
    path,
    { timeout: pollTimeout },
  );
}

// The text of a file in OPFS folder `folder` as UTF-8, or null when it is missing.
export async function diskText(page, folder, path) {
  const bytes = await readOpfsFile(page, folder, path);
  return bytes === null ? null : bytes.toString('utf8');
}

export function editorText(page) {
  return page.evaluate(() => window.monaco.editor.getEditors()[0].getModel().getValue());
}

export function editorLanguage(page) {
  return page.evaluate(() => window.monaco.editor.getEditors()[0].getModel().getLanguageId());
}

// Types at the end of the text with real key presses, the editor focused by a click.
export async function typeAtEnd(page, text) {
  await page.click('#monaco-editor-container .view-lines');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

export async function openListedFile(page, path) {
  await page.click(`#file-list .file-item:has(.file-name[title="${path}"])`);
}

export async function badge(page) {
  return page.evaluate(() => {
    const element = document.getElementById('sync-status');
    return {
      text: element.textContent,
      className: element.className,
      dot: element.querySelector('.status-dot')?.className ?? null,
      title: element.title,
    };
  });
}

export function saveButtonText(page) {
  return page.textContent('#btn-save-file');
}

// Waits until the page has shown `count` dialogs in all and returns the newest.
export async function waitForDialogs(session, count, timeout) {
  await poll(() => session.dialogs.length >= count, `${count} dialogs (seen: ${JSON.stringify(session.dialogs)})`, { timeout, interval: 25 });
  return session.dialogs[count - 1];
}

// wait.js's poll, under the name the browser tests know.
export const waitFor = (check, what, timeout) => poll(check, what, { timeout, interval: 25 });

// Paths of the file list in display order, with their marks.
export function listedFiles(page) {
  return page.$$eval('#file-list .file-item', (rows) =>
    rows.map((row) => ({
      path: row.querySelector('.file-name').textContent,
      active: row.classList.contains('active'),
      unsaved: row.classList.contains('unsaved'),
    })),
  );
}

// Writes a file into OPFS folder `folder` behind the page's back (as another program would),
// keeping the folder itself, so the page's directory handle stays valid.
export async function writeBehindPage(page, folder, name, text) {
  await page.evaluate(
    async ({ folder, name, text }) => {
      const root = await navigator.storage.getDirectory();
      const top = await root.getDirectoryHandle(folder);
      const writable = await (await top.getFileHandle(name, { create: true })).createWritable();
      await writable.write(text);
      await writable.close();
    },
    { folder, name, text },
  );
}

// The project file map as the ZIP export writes it: [path, hex of the bytes] in the map's
// order (the export adds every entry of the map in order, texts and Blobs alike).
export async function mapThroughZip(page) {
  const download = page.waitForEvent('download');
  await page.click('#btn-download-zip');
  const entries = await readZip(await readFile(await (await download).path()));
  return entries
    .filter((entry) => !entry.directory)
    .map((entry) => [entry.name, entry.bytes.toString('hex')]);
}

// The editor's own text for `english` in its module `module`, in the Korean language file
// shipped with the installed editor: the two files hold each module's texts in one order.
export function editorKoreanText(module, english) {
  const folder = fileURLToPath(new URL('../../web/node_modules/monaco-editor/min/vs/editor/', import.meta.url));
  const texts = (file) => {
    let found = null;
    new Function('define', readFileSync(join(folder, file), 'utf8'))((name, table) => {
      found = table;
    });
    return found[module];
  };
  const index = texts('editor.main.nls.js').indexOf(english);
  if (index < 0) throw new Error(`no text "${english}" in ${module}`);
  return texts('editor.main.nls.ko.js')[index];
}

// The label of an action of the page's editor (e.g. 'actions.find'); runs in the page.
export function editorActionLabel(id) {
  return window.monaco?.editor.getEditors()[0]?.getAction(id)?.label ?? null;
}
