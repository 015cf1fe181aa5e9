// The road of a project kept in the app's own storage (a browser without a folder chooser),
// step by step, the same in any engine: start from a starter, edit, save, reload, open it
// again from its card, back up, restore, download the ZIP, open that ZIP as a new project and
// delete a card. The steps drive the page through its ids and classes only, and read it with
// functions that run in the page and use nothing outside themselves.
//
// Exports
//   keptRoad(road)                the steps over `road`, an engine's driver:
//       road.click(selector)      a real click on the first match
//       road.evaluate(fn, arg)    fn(arg) in the page -> its (awaited) value
//       road.typeAtEnd(text)      the text typed at the end of the editor's text, by keys
//       road.press(key)           a key as playwright names it ('Control+s')
//       road.reload()             the page loaded again, until html[data-page-ready]
//     The engine's side answers every confirm with yes (a restore and a deletion ask) and
//     accepts the leave warning.
//     -> { startFromExample(id), unlockEditing(), typeAtEnd(text), saveWithShortcut(),
//          saveWithButton(), waitForBadge(text), keptText(name, path), goHome(), reload(),
//          cards() -> [{ id, name }], waitForCards(names), openCard(name), runCard(name),
//          chooseSlot(slot), backUp(slot), restore(slot), downloadZip() -> base64 of the
//          archive, openZip(fileName, base64), deleteCard(name), waitFor(fn, arg, what) }
//   keptBadge                     the badge's text after a save there
//   Page-side functions (for road.evaluate): readKeptProjects, editorShows,
//   captureDownloads, takeDownload, dropZip.

import assert from 'node:assert/strict';
import { poll } from './wait.js';

export const keptBadge = '앱에 저장 완료';

// ---- in the page ----

// -> [{ id, name, files: { path: text } }] of every kept project, read from the storage.
export async function readKeptProjects() {
  const root = await navigator.storage.getDirectory();
  let top;
  try {
    top = await root.getDirectoryHandle('tolami-projects');
  } catch {
    return [];
  }
  const projects = [];
  for await (const [id, folder] of top.entries()) {
    if (folder.kind !== 'directory') continue;
    // The page replaces the record after each save: read again while it is being replaced.
    let record = null;
    for (let attempt = 0; !record; attempt += 1) {
      try {
        record = JSON.parse(await (await (await folder.getFileHandle('project.json')).getFile()).text());
      } catch (error) {
        if (attempt === 40) throw error;
        await new Promise((resolve) => setTimeout(resolve, 25));
      }
    }
    const files = {};
    const walk = async (dir, prefix) => {
      for await (const [name, entry] of dir.entries()) {
        const path = prefix ? `${prefix}/${name}` : name;
        if (entry.kind === 'directory') await walk(entry, path);
        else files[path] = await (await entry.getFile()).text();
      }
    };
    await walk(await folder.getDirectoryHandle('files'), '');
    projects.push({ id, name: record.name, files });
  }
  return projects;
}

// Whether the workspace shows `path` in the editor.
export function editorShows(path) {
  const model = window.monaco?.editor.getEditors()[0]?.getModel();
  return (
    !document.getElementById('workspace-view').classList.contains('hidden') &&
    Boolean(model) &&
    decodeURIComponent(model.uri.path) === `/${path}` &&
    document.getElementById('active-tab-name').textContent === path
  );
}

// From now on every Blob the page makes an address for (a download) is kept for takeDownload.
export function captureDownloads() {
  if (window.__keptDownloads) return;
  window.__keptDownloads = [];
  const make = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob) => {
    window.__keptDownloads.push(blob);
    return make(blob);
  };
  // The download itself would leave the page in some engines' automation: it is not needed.
  HTMLAnchorElement.prototype.click = function click() {};
}

// -> base64 of the newest captured Blob, or null while there is none.
export async function takeDownload() {
  const blob = window.__keptDownloads?.pop();
  if (!blob) return null;
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(text);
}

// A ZIP file dropped on the home view, as a pupil drops one.
export function dropZip({ fileName, base64 }) {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const transfer = new DataTransfer();
  transfer.items.add(new File([bytes], fileName, { type: 'application/zip' }));
  document
    .getElementById('home-view')
    .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
}

function readCards() {
  return [...document.querySelectorAll('#kept-project-list .kept-project-card')].map((card) => ({
    id: card.dataset.keptId,
    name: card.querySelector('.project-card-title').textContent,
  }));
}

function backupStatusStarts(prefix) {
  return document.getElementById('backup-status').textContent.startsWith(prefix);
}

function homeShown() {
  return !document.getElementById('home-view').classList.contains('hidden');
}

// ---- the steps ----

export function keptRoad(road) {
  function waitFor(fn, arg, what, timeout) {
    return poll(() => road.evaluate(fn, arg), what, { timeout });
  }

  // The cards are drawn again from the storage after each change, so a list read at the
  // wrong moment may be empty for a moment: the card is waited for.
  async function cardId(name) {
    const card = await waitFor(
      (wanted) =>
        [...document.querySelectorAll('#kept-project-list .kept-project-card')].find(
          (entry) => entry.querySelector('.project-card-title').textContent === wanted,
        )?.dataset.keptId,
      name,
      `a card of ${name}`,
    ).catch(() => null);
    assert.ok(card, `a card of ${name}`);
    return card;
  }

  const steps = {
    waitFor,

    async startFromExample(id) {
      await road.click('#btn-start-example');
      await road.click(`.example-card[data-example="${id}"]`);
      await waitFor(editorShows, 'index.html', `the example ${id} open on index.html`);
    },

    async unlockEditing() {
      await road.click('#btn-toggle-edit');
      await waitFor(() => !document.getElementById('btn-save-file').classList.contains('hidden'), null, 'the editor unlocked');
    },

    typeAtEnd: (text) => road.typeAtEnd(text),

    async saveWithShortcut() {
      await road.press('Control+s');
    },

    async saveWithButton() {
      await road.click('#btn-save-file');
    },

    async waitForBadge(text) {
      await waitFor((expected) => document.getElementById('sync-status').textContent.trim() === expected, text, `the badge "${text}"`);
    },

    keptText: async (name, path) =>
      (await road.evaluate(readKeptProjects)).find((project) => project.name === name)?.files[path] ?? null,

    async goHome() {
      await road.click('#btn-back-home');
      await waitFor(homeShown, null, 'the home view');
    },

    async reload() {
      await road.reload();
      await waitFor(homeShown, null, 'the home view after the reload');
    },

    // [{ id, name }] of the kept projects' cards, in their order.
    cards: () => road.evaluate(readCards),

    // Waits until the cards are those of `names`, in that order (they are drawn again after
    // each change, from the storage).
    async waitForCards(names) {
      await waitFor(
        (expected) => JSON.stringify([...document.querySelectorAll('#kept-project-list .kept-project-card .project-card-title')].map((title) => title.textContent)) === expected,
        JSON.stringify(names),
        `the cards ${names.join(', ')}`,
      );
    },

    async openCard(name) {
      await road.click(`.kept-project-card[data-kept-id="${await cardId(name)}"] .btn-open`);
    },

    async runCard(name) {
      await road.click(`.kept-project-card[data-kept-id="${await cardId(name)}"] .btn-run`);
    },

    async chooseSlot(slot) {
      await road.evaluate((value) => {
        const select = document.getElementById('backup-slot-select');
        select.value = value;
        select.dispatchEvent(new Event('change'));
      }, String(slot));
    },

    async backUp(slot) {
      await steps.chooseSlot(slot);
      await road.click('#btn-save-backup');
      await waitFor(backupStatusStarts, `슬롯 ${slot}에 `, `the backup in slot ${slot}`);
    },

    async restore(slot) {
      await steps.chooseSlot(slot);
      await road.click('#btn-restore-backup');
      await waitFor(backupStatusStarts, `슬롯 ${slot} 백업 복원 완료`, `the restore of slot ${slot}`);
    },

    async downloadZip() {
      await road.evaluate(captureDownloads);
      await road.click('#btn-download-zip');
      return waitFor(takeDownload, null, 'the ZIP download');
    },

    async openZip(fileName, base64) {
      await road.evaluate(dropZip, { fileName, base64 });
      await waitFor(editorShows, 'index.html', `the ZIP ${fileName} open on index.html`);
    },

    async deleteCard(name) {
      const id = await cardId(name);
      await road.click(`.kept-project-card[data-kept-id="${id}"] .btn-delete`);
      await waitFor((gone) => !document.querySelector(`.kept-project-card[data-kept-id="${gone}"]`), id, `the card of ${name} gone`);
    },
  };
  return steps;
}
