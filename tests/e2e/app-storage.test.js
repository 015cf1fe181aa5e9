// Projects kept in the app's own storage, in Chromium with its folder chooser removed (as
// Safari and Firefox have none): a starter, an uploaded folder and a ZIP each become a kept
// project, saved there with Save and Ctrl+S ("앱에 저장 완료"), listed with their own cards,
// opened again after a reload, run from the card, backed up and restored, with history and
// drafts, handed in as a ZIP that opens back as a new project, and deleted alone. The road's
// steps are shared with the other engines' tests (app-storage-steps.js).
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { closeSharedBrowser, readStoredRecord, withPage } from './browser-harness.js';
import { editorText, typeAtEnd, waitFor as waitUntil, waitForDialogs } from './editor-steps.js';
import { answerDraftsOffer, waitForDraftsOffer } from './drafts-offer-steps.js';
import { uploadThroughCard, writeFolder } from './upload-steps.js';
import { readZip } from './zip-reader.js';
import { axeViolations, describeViolations } from './accessibility.js';
import { keptBadge, keptRoad, readKeptProjects } from './app-storage-steps.js';
import { messages, starterProjects } from './new-project-cases.js';

after(closeSharedBrowser);

async function withoutChooser(page, more = () => {}, arg = null) {
  await page.addInitScript(() => {
    delete window.showDirectoryPicker;
    delete Window.prototype.showDirectoryPicker;
  });
  await page.addInitScript(more, arg);
  await page.reload();
  await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
}

function playwrightRoad(session) {
  const { page } = session;
  return {
    click: (selector) => page.click(selector),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    typeAtEnd: (text) => typeAtEnd(page, text),
    press: (key) => page.keyboard.press(key),
    reload: async () => {
      await page.reload();
      await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    },
    dialogs: () => session.dialogs,
  };
}

const quiz = Object.fromEntries(starterProjects.find(({ id }) => id === 'quiz').files);

const projectNamed = async (page, name) => (await page.evaluate(readKeptProjects)).find((project) => project.name === name);

// The versions the history keeps of one file: [kind] in time order.
function historyKinds(page, projectKey, path) {
  return page.evaluate(
    ({ projectKey, path }) =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open('TolamiSchoolDB');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const range = IDBKeyRange.bound([projectKey, path, -Infinity], [projectKey, path, Infinity]);
          const all = request.result.transaction('history').objectStore('history').getAll(range);
          all.onsuccess = () => {
            request.result.close();
            resolve(all.result.map((record) => record.kind));
          };
        };
      }),
    { projectKey, path },
  );
}

test('a starter kept in the app: saved there, opened again from its card after a reload, backed up and restored, handed in as a ZIP that opens as a new project, and deleted alone', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page, dialogs, context } = session;
    await withoutChooser(page);
    const kept = keptRoad(playwrightRoad(session));

    // The kept projects take the folders' place, which such a browser never fills.
    assert.equal(await page.isVisible('#kept-projects'), true);
    assert.equal(await page.isVisible('#recent-list'), false);
    assert.equal(await page.textContent('#kept-project-list .empty-recent'), messages.noKeptProjects);

    await kept.startFromExample('quiz');
    assert.equal(await page.textContent('#project-title'), '퀴즈');
    assert.equal(await page.isVisible('#uploaded-folder-notice'), false);
    assert.deepEqual((await projectNamed(page, '퀴즈')).files, quiz);
    const key = `app:${(await projectNamed(page, '퀴즈')).id}`;

    const first = `${quiz['index.html']}<p>첫 수정</p>`;
    await kept.unlockEditing();
    await kept.typeAtEnd('<p>첫 수정</p>');
    await kept.saveWithShortcut();
    await kept.waitForBadge(keptBadge);
    assert.equal(await kept.keptText('퀴즈', 'index.html'), first);
    assert.equal(await page.getAttribute('#sync-status', 'title'), messages.badgeInAppTooltip);

    await kept.backUp(1);
    await kept.typeAtEnd('<p>둘째</p>');
    await kept.saveWithButton();
    await kept.waitFor(() => document.getElementById('btn-save-file').textContent === '저장', null, 'the second save');
    assert.equal(await kept.keptText('퀴즈', 'index.html'), `${first}<p>둘째</p>`);
    await kept.restore(1);
    assert.equal(await kept.keptText('퀴즈', 'index.html'), first);
    assert.equal(await editorText(page), first);
    await waitUntil(async () => (await historyKinds(page, key, 'index.html')).length === 4, 'four versions');
    assert.deepEqual(await historyKinds(page, key, 'index.html'), ['opened', 'save', 'save', 'backup']);

    // After a reload the card opens the project as it was saved.
    await kept.goHome();
    await kept.reload();
    await kept.waitForCards(['퀴즈']);
    await kept.openCard('퀴즈');
    await kept.waitFor(() => window.monaco?.editor.getEditors()[0]?.getModel()?.getValue().includes('첫 수정'), null, 'the saved text');
    assert.equal(await editorText(page), first);

    // An edit left unsaved comes back as a draft when the project opens again.
    await kept.unlockEditing();
    await kept.typeAtEnd('<p>초안</p>');
    await waitUntil(() => readStoredRecord(page, 'drafts', `${key}:draft:index.html`), 'the draft');
    const shown = dialogs.length;
    await kept.reload();
    assert.equal((await waitForDialogs(session, shown + 1)).type, 'beforeunload');
    await kept.openCard('퀴즈');
    await waitForDraftsOffer(page);
    await page.evaluate(answerDraftsOffer, ['index.html']);
    await kept.waitFor(() => document.getElementById('btn-save-file').textContent === '저장*', null, 'the draft back');
    assert.equal(await kept.keptText('퀴즈', 'index.html'), first, 'a draft is not saved');

    // The card's run opens the project's page in a window of its own.
    await kept.goHome();
    const popup = context.waitForEvent('page');
    await kept.runCard('퀴즈');
    const window = await popup;
    await window.waitForURL(/virtual-server\/index\.html$/);
    assert.equal(await window.evaluate(() => window.opener === null), true, 'the window is cut off from the app page');
    await window.close();

    // The ZIP holds what the app keeps (the draft included, as the map holds it), and opens as
    // a new project with a numbered name.
    await kept.openCard('퀴즈');
    await waitForDraftsOffer(page);
    await page.evaluate(answerDraftsOffer, null);
    await kept.waitFor(() => document.getElementById('btn-save-file').textContent === '저장', null, 'the draft dropped');
    const zip = await kept.downloadZip();
    const zipped = Object.fromEntries((await readZip(Buffer.from(zip, 'base64'))).map(({ name, bytes }) => [name, bytes.toString()]));
    assert.deepEqual(zipped, { ...quiz, 'index.html': first });
    await kept.goHome();
    await kept.openZip('퀴즈.zip', zip);
    assert.equal(await page.textContent('#project-title'), '퀴즈 (2)');
    assert.deepEqual((await projectNamed(page, '퀴즈 (2)')).files, zipped);
    await kept.backUp(2);
    const secondKey = `app:${(await projectNamed(page, '퀴즈 (2)')).id}`;
    await kept.goHome();
    await kept.waitForCards(['퀴즈 (2)', '퀴즈']);
    const violations = await axeViolations((fn, arg) => page.evaluate(fn, arg), '#kept-projects');
    assert.deepEqual(violations.map(({ id }) => id), [], describeViolations(violations));

    // Deleting asks first; a no keeps the card, a yes removes that project and its data only.
    const before = dialogs.length;
    page.answerDialog = () => false;
    await page.click(`.kept-project-card[data-kept-id="${secondKey.slice(4)}"] .btn-delete`);
    await waitForDialogs(session, before + 1);
    assert.deepEqual(dialogs[before], { type: 'confirm', message: messages.keptDeleteQuestion('퀴즈 (2)') });
    assert.equal((await kept.cards()).length, 2);
    page.answerDialog = () => true;
    await kept.deleteCard('퀴즈 (2)');
    await kept.waitForCards(['퀴즈']);
    assert.deepEqual((await page.evaluate(readKeptProjects)).map(({ name, files }) => [name, files]), [['퀴즈', zipped]]);
    assert.equal(await readStoredRecord(page, 'backups', `${secondKey}:slot:2`), null);
    assert.notEqual(await readStoredRecord(page, 'backups', `${key}:slot:1`), null);
    assert.deepEqual(dialogs.filter(({ type }) => type === 'alert'), []);
  });
});

test('an uploaded folder is copied into the app: saves change the copy, the folder on the disk stays, a second upload gets a name of its own', async () => {
  const files = { 'index.html': '<h1>쿠키</h1>', 'css/style.css': 'h1 { color: tomato; }', '.git/config': 'hidden' };
  const { scratch, folder } = writeFolder(files);
  try {
    await withPage({ shared: true }, async (session) => {
      const { page } = session;
      await withoutChooser(page);
      const kept = keptRoad(playwrightRoad(session));
      await uploadThroughCard(page, folder);
      await kept.waitFor(() => document.getElementById('active-tab-name').textContent === 'index.html', null, 'index.html');
      assert.equal(await page.textContent('#uploaded-folder-notice'), messages.uploadedFolderKept);
      assert.deepEqual((await projectNamed(page, 'cookie-upload')).files, { 'index.html': '<h1>쿠키</h1>', 'css/style.css': 'h1 { color: tomato; }' });

      await kept.unlockEditing();
      await kept.typeAtEnd('<p>더</p>');
      await kept.saveWithShortcut();
      await kept.waitForBadge(keptBadge);
      assert.equal(await kept.keptText('cookie-upload', 'index.html'), '<h1>쿠키</h1><p>더</p>');
      assert.equal(readFileSync(join(folder, 'index.html'), 'utf8'), '<h1>쿠키</h1>');

      await kept.goHome();
      await uploadThroughCard(page, folder);
      await kept.waitFor(() => document.getElementById('project-title').textContent === 'cookie-upload (2)', null, 'the second copy');
      await kept.goHome();
      await kept.waitForCards(['cookie-upload (2)', 'cookie-upload']);
      assert.deepEqual(session.dialogs, []);
    });
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('without writable streams (Safari before 26) saves go through the worker: the file is whole and no swap file stays', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page } = session;
    await withoutChooser(page, () => {
      delete FileSystemFileHandle.prototype.createWritable;
    });
    assert.equal(await page.evaluate(() => typeof FileSystemFileHandle.prototype.createWritable), 'undefined');
    const kept = keptRoad(playwrightRoad(session));
    await kept.startFromExample('blank');
    const name = await page.textContent('#project-title');
    const blank = Object.fromEntries(starterProjects.find(({ id }) => id === 'blank').files);
    assert.deepEqual((await projectNamed(page, name)).files, blank);
    await kept.unlockEditing();
    const long = '<p>가나다</p>'.repeat(3000);
    await page.evaluate((text) => {
      const model = window.monaco.editor.getEditors()[0].getModel();
      model.setValue(model.getValue() + text);
    }, long);
    await kept.saveWithButton();
    await kept.waitForBadge(keptBadge);
    assert.equal(await kept.keptText(name, 'index.html'), blank['index.html'] + long);
    // A shorter text replaces the longer one whole.
    await page.evaluate(() => window.monaco.editor.getEditors()[0].getModel().setValue('<p>짧게</p>'));
    await kept.saveWithShortcut();
    await kept.waitFor(() => document.getElementById('btn-save-file').textContent === '저장', null, 'the save');
    assert.equal(await kept.keptText(name, 'index.html'), '<p>짧게</p>');
    assert.deepEqual(Object.keys((await projectNamed(page, name)).files).sort(), Object.keys(blank).sort(), 'no swap file left');
  });
});

test('the home view tells the space used once it runs low, and the storage is asked to be kept', async () => {
  await withPage({ shared: true }, async (session) => {
    const { page } = session;
    await withoutChooser(page, () => {
      const MB = 1024 * 1024;
      window.__persistAsked = 0;
      navigator.storage.persist = async () => {
        window.__persistAsked += 1;
        return true;
      };
      navigator.storage.estimate = async () => ({ usage: 950 * MB, quota: 1024 * MB });
    });
    assert.equal(await page.isVisible('#kept-space-note'), true);
    assert.equal(await page.textContent('#kept-space-note'), messages.keptSpaceLow('950 MB', '1 GB'));
    const kept = keptRoad(playwrightRoad(session));
    await kept.startFromExample('blank');
    assert.equal(await page.evaluate(() => window.__persistAsked), 1);
  });
});

test("a save that the app's storage refuses says so in the storage's own words: no disk, no folder permission", async () => {
  await withPage({ shared: true }, async (session) => {
    const { page } = session;
    await withoutChooser(page);
    const kept = keptRoad(playwrightRoad(session));
    await kept.startFromExample('blank');
    const name = await page.textContent('#project-title');
    const { id } = await projectNamed(page, name);
    await kept.unlockEditing();
    await kept.typeAtEnd('<p>새 줄</p>');
    // Another tab deleted the project meanwhile.
    await page.evaluate(async (id) => {
      const projects = await (await navigator.storage.getDirectory()).getDirectoryHandle('tolami-projects');
      await projects.removeEntry(id, { recursive: true });
    }, id);
    const before = session.dialogs.length;
    await kept.saveWithButton();
    await kept.waitFor(() => document.getElementById('sync-status').textContent.includes('저장 실패'), null, 'the badge');
    const alerts = session.dialogs.slice(before).map((dialog) => dialog.message);
    assert.deepEqual(alerts, [`${messages.saveFailedInAppShort}\n${messages.saveFailureReasons.appGone}`]);
    assert.equal((await page.textContent('#sync-status')).trim(), messages.badgeErrorBecause(messages.badgeErrorReasons.appGone));
    assert.equal(await page.textContent('#btn-save-file'), '저장*', 'the edit stays unsaved');
  });
});
