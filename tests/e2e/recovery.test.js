// Recovery, on both roads: edits that outlive an abrupt end of the page (a tab closed without
// its leave warning, the application killed outright) come back as unsaved edits once the
// pupil has seen each file's changes in the drafts offer and chosen; declining drops them;
// saving drops a draft, and a draft the file already has asks nothing; a preview that hung the
// page comes back switched off, with the reason; a page ended right after its preview loaded
// starts with the preview on. In Chromium also: the offer's details on drafts planted in the
// database, Escape, the database of an earlier version, a reload right after a preview loaded.
// In the window also: a page process killed or hung by a script being typed is brought back by
// the host with the project open, without a question.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openPage, pageDatabase, putStoredRecord, readStoredRecord } from './browser-harness.js';
import { answerConfirms, confirmsAsked, webProcessOf } from './desktop-harness.js';
import { answerDraftsOffer, readDraftsOffer } from './drafts-offer-steps.js';
import { writeBehindPage } from './editor-steps.js';
import { onEachRoad, onRoad } from './roads.js';
import { editor, fileList, messages, toolbar } from './views.js';
import { poll, pollTimeout } from './wait.js';

const hangNotice = messages.previewStoppedAfterHang;

// The window's watchdog time for an unanswered question, shortened through the test build's
// seam (5 s in the application): long enough for a page that is only busy starting on a
// loaded 2-core machine (a page ended while it starts would be ended again and again), and the
// hang tests no longer wait out the real one. The browser road has no watchdog.
const hang = { TOLAMI_TEST_HANG_MS: '3000' };

// What the page shows of the open project (a page function: the report of roads.js).
function pageState() {
  return {
    title: document.getElementById('project-title').textContent,
    text: window.monaco?.editor.getEditors()[0]?.getModel()?.getValue() ?? null,
    tab: document.getElementById('active-tab-name').textContent,
    unsaved: [...document.querySelectorAll('#file-list .file-item.unsaved .file-name')].map((name) => name.textContent),
    saveButton: document.getElementById('btn-save-file').textContent,
    previewOn: document.getElementById('server-toggle').checked,
    offPage: document.getElementById('preview-frame').srcdoc,
    console: [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.textContent),
    readBundle: typeof window.__tolamiReadBundle,
  };
}

// The texts of the drafts the page keeps, path -> text (a page function).
function keptDrafts() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('TolamiSchoolDB');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const database = request.result;
      if (!database.objectStoreNames.contains('drafts')) {
        database.close();
        resolve({});
        return;
      }
      const all = database.transaction('drafts').objectStore('drafts').getAll();
      all.onsuccess = () => {
        database.close();
        resolve(Object.fromEntries(all.result.map((draft) => [draft.path, draft.text])));
      };
    };
  });
}

const drafts = (project) => project.evaluate(keptDrafts);

// Types at the end of the open file with real keys (unlocking the editor first unless it is
// already open for edits) and waits until its draft is kept.
async function typeDraft(project, typed, { unlock = true, path = 'index.html' } = {}) {
  if (unlock) await editor(project).unlock();
  await editor(project).typeAtEnd(typed);
  await poll(async () => (await drafts(project))[path]?.endsWith(typed), `the draft of ${path}`);
}

// Questions of the browser's or the host's own (the offer is the page's): the browser's
// dialogs; the window's confirm() calls, answered yes and recorded once watched.
async function watchDialogs(project) {
  if (project.road === 'window') await answerConfirms(project.session, true);
}
const dialogsAsked = (project) => (project.road === 'browser' ? project.dialogs() : confirmsAsked(project.session));

// Opens the folder again through the home card; with `keep`, answers the drafts offer (the
// paths to bring back, or null for "모두 버리기") and resolves to what it showed. The first
// file opens only once an offer is answered.
async function openAgain(project, keep) {
  await watchDialogs(project);
  await project.chooseFolder();
  await project.waitFor(() => !document.getElementById('workspace-view').classList.contains('hidden'));
  let shown = null;
  if (keep !== undefined) {
    shown = await project.waitFor(readDraftsOffer);
    await project.evaluate(answerDraftsOffer, keep);
  }
  await editor(project).waitForFile('index.html');
  return shown;
}

const previewArea = (project) =>
  project.evaluate(() => ({ previewOn: document.getElementById('server-toggle').checked, offPage: document.getElementById('preview-frame').srcdoc }));

// The preview loaded and still settling (the page clears its mark after the settling time).
const previewSettling = (project) =>
  poll(
    async () =>
      (await project.frameEvaluate(() => document.body?.textContent.includes('quick'))) &&
      project.evaluate(() => localStorage.getItem('tolami.previewLoading') !== null),
    'the preview loaded and still settling',
    { retryErrors: true },
  );

// Recursion without a loop statement: nothing the loop guard sees, and far longer than the
// watchdog waits. (A catastrophic regular expression does the same in Chromium; WebKit's
// expression matcher finishes the usual examples at once.)
const fib = 'function count(n) { return n < 2 ? n : count(n - 1) + count(n - 2); }\n';
const withScript = (body, script) => `<!doctype html><html><head></head><body>${body}<script src="${script}"></script></body></html>`;

onEachRoad('recovery', (road) => {
  test('a page ended abruptly gets its edits back as unsaved edits after the drafts offer', async () => {
    let project = await road.openProject('drafts-yes', { 'index.html': 'x', 'b.css': 'b' });
    try {
      await typeDraft(project, 'yz');
      project = await project.restart();
      const shown = await openAgain(project, ['index.html']);
      assert.deepEqual(shown, {
        title: messages.draftsOfferTitle,
        focused: 'drafts-offer-restore',
        files: [{ file: messages.draftsOfferFile('index.html'), ticked: true, changes: messages.draftsOfferChanges(1, 1), lines: ['− x', '+ xyz'], more: '' }],
      });
      await poll(async () => (await editor(project).text()) === 'xyz', 'the draft text in the editor');
      assert.deepEqual(await dialogsAsked(project), [], "the offer is the page's own question");
      assert.deepEqual(
        (await fileList(project).rows()).map((row) => [row.path, row.unsaved]),
        [['index.html', true], ['b.css', false]],
      );
      assert.equal((await toolbar(project).state()).save, messages.saveButtonUnsaved);
      assert.equal(await project.evaluate(() => document.getElementById('sync-status').className), 'status-badge orange');
      assert.equal(await project.readFile('index.html'), 'x', 'the file on disk is unchanged');
    } finally {
      await project.close();
    }
  });

  test('declining the drafts drops them: the file as on disk, and no question next time', async () => {
    let project = await road.openProject('drafts-no', { 'index.html': 'x' });
    try {
      await typeDraft(project, 'yz');
      project = await project.restart();
      await openAgain(project, null);
      await poll(async () => Object.keys(await drafts(project)).length === 0, 'the drafts dropped');
      assert.equal(await editor(project).text(), 'x');
      assert.equal((await toolbar(project).state()).save, messages.saveButton);

      // The first file opens only once an offer is answered: its being shown means none came.
      project = await project.restart();
      await openAgain(project);
      assert.equal(await project.evaluate(readDraftsOffer), null, 'nothing is asked once the drafts are gone');
      assert.deepEqual(await dialogsAsked(project), []);
    } finally {
      await project.close();
    }
  });

  test('saving drops the draft, and a draft equal to the file is dropped without a question', async () => {
    let project = await road.openProject('drafts-saved', { 'index.html': 'x' });
    try {
      await typeDraft(project, 'yz');
      await project.press('Control+s');
      await poll(async () => Object.keys(await drafts(project)).length === 0, 'the draft dropped by saving');

      // A draft whose text the file already has (saved elsewhere) asks nothing.
      await typeDraft(project, '!', { unlock: false });
      if (project.road === 'browser') await writeBehindPage(project.page, 'drafts-saved', 'index.html', 'xyz!');
      else writeFileSync(join(project.folder, 'index.html'), 'xyz!');
      project = await project.restart();
      await openAgain(project);
      await poll(async () => Object.keys(await drafts(project)).length === 0, 'the equal draft dropped');
      assert.deepEqual(await dialogsAsked(project), []);
      assert.equal(await editor(project).text(), 'xyz!');
    } finally {
      await project.close();
    }
  });

  for (const [index, { when, files, settling }] of [
    { when: 'while it loads', files: { 'index.html': withScript('', 'hang.js'), 'hang.js': `${fib}count(80);\n` } },
    {
      when: 'from a timer just after it loaded',
      files: { 'index.html': withScript('<p>quick</p>', 'hang.js'), 'hang.js': `${fib}setTimeout(() => count(80), 300);\n` },
      settling: true,
    },
  ].entries()) {
    test(`a preview that hangs the page ${when} comes back switched off, with the notice`, async () => {
      const name = `hung-${index}`;
      let project = await road.openHome(name, files, { launch: { env: hang }, report: pageState });
      try {
        // The page hangs once the preview runs: nothing waits on it after the folder is chosen
        // (in Chromium the preview's first load is seen within the timer's time).
        await project.chooseFolder();
        if (settling && road.name === 'browser') await previewSettling(project);
        project = await project.restart({ how: 'hang' });
        if (road.name === 'browser') {
          // The next tab starts at its home view, the preview already off; opening the
          // project does not start it again.
          const home = await project.report(() => true);
          assert.equal(home.previewOn, false, 'the preview starts switched off');
          assert.ok(home.offPage.includes(hangNotice), `the notice in the preview area: ${home.offPage}`);
          await project.chooseFolder();
          await editor(project).waitForFile('index.html');
        }
        const state = await project.report((state) => state.tab === 'index.html' && state.previewOn === false, {
          what: 'the project back with the preview off',
        });
        assert.ok(state.offPage.includes(hangNotice), `the notice in the preview area: ${state.offPage}`);
        assert.equal(state.title, name);
      } finally {
        await project.close();
      }
    });
  }

  test('a page closed right after its preview loaded starts with the preview on', async () => {
    let project = await road.openHome('closed-quickly', { 'index.html': '<p>quick</p>' });
    try {
      await project.chooseFolder();
      await previewSettling(project);
      project = await project.restart({ how: 'close' });
      assert.deepEqual(await previewArea(project), { previewOn: true, offPage: '' });
    } finally {
      await project.close();
    }
  });
});

// Drafts as an earlier run (or anything else writing into the page's database) left them.
const plantDrafts = (page, key, planted) =>
  Promise.all(
    Object.entries(planted).map(([path, text]) =>
      putStoredRecord(page, 'drafts', { id: `${key}:draft:${path}`, projectKey: key, path, text, savedAt: Date.now() }),
    ),
  );

// Whether the previewed page (a frame of an origin of its own) holds an element with that id.
const previewHas = (project, id) => project.frameEvaluate((id) => Boolean(document.getElementById(id)), id).catch(() => false);

onRoad('browser', 'recovery on the browser road alone', (road) => {
  test('each draft is offered with its file and changed lines, none runs before the answer, and only the ticked come back', async () => {
    const files = { 'index.html': '<h1 id="disk">게임</h1>', 'style.css': 'h1 { color: red; }' };
    const project = await road.openProject('drafts-pick', files);
    try {
      const { page } = project;
      await page.click('#btn-back-home');
      const planted = ['<h1 id="disk">게임</h1>', '<p id="planted">1</p>', '<p>2</p>', '<p>3</p>', '<p>4</p>', `<p>${'긴 줄'.repeat(40)}</p>`];
      await plantDrafts(page, 'folder:drafts-pick', { 'index.html': planted.join('\n'), 'style.css': 'h1 { color: blue; }' });

      await project.chooseFolder();
      const shown = await project.waitFor(readDraftsOffer);
      assert.deepEqual(shown.files, [
        {
          file: messages.draftsOfferFile('index.html'),
          ticked: true,
          changes: messages.draftsOfferChanges(5, 0),
          lines: ['+ <p id="planted">1</p>', '+ <p>2</p>', '+ <p>3</p>', '+ <p>4</p>'],
          more: messages.draftsOfferMoreLines(1),
        },
        {
          file: messages.draftsOfferFile('style.css'),
          ticked: true,
          changes: messages.draftsOfferChanges(1, 1),
          lines: ['− h1 { color: red; }', '+ h1 { color: blue; }'],
          more: '',
        },
      ]);
      assert.equal(await previewHas(project, 'planted'), false, 'the draft has not run in the preview');

      await page.uncheck('#drafts-offer input[value="index.html"]');
      await page.click('#drafts-offer-restore');
      await editor(project).waitForFile('index.html');
      assert.equal(await editor(project).text(), files['index.html']);
      assert.deepEqual(
        (await fileList(project).rows()).map((row) => [row.path, row.unsaved]),
        [['index.html', false], ['style.css', true]],
      );
      await poll(() => previewHas(project, 'disk'), "the preview of the folder's index.html");
      assert.equal(await previewHas(project, 'planted'), false);
      assert.deepEqual(await drafts(project), { 'style.css': 'h1 { color: blue; }' }, 'the unticked draft is dropped');
    } finally {
      await project.close();
    }
  });

  test('a long changed line is cut in the offer, and Escape leaves every draft for the next opening', async () => {
    const project = await road.openProject('drafts-later', { 'index.html': 'x' });
    try {
      const { page } = project;
      await page.click('#btn-back-home');
      const long = `<p>${'가'.repeat(100)}</p>`;
      await plantDrafts(page, 'folder:drafts-later', { 'index.html': long });
      await project.chooseFolder();
      const shown = await project.waitFor(readDraftsOffer);
      assert.deepEqual(shown.files[0].lines, ['− x', `+ ${long.slice(0, 79)}…`]);
      await project.press('Escape');
      await editor(project).waitForFile('index.html');
      assert.equal(await editor(project).text(), 'x');
      assert.deepEqual(await drafts(project), { 'index.html': long }, 'the draft stays');

      await page.click('#btn-back-home');
      await project.chooseFolder();
      assert.equal((await project.waitFor(readDraftsOffer)).files.length, 1, 'offered again');
    } finally {
      await project.close();
    }
  });

  test('the database of an earlier version keeps its recent projects and backups when drafts arrive', async () => {
    // A page of the same origin that is not the application, to build the old database first.
    const session = await openPage({ shared: true, path: '/no-page-here.html', waitReady: false });
    try {
      const { page } = session;
      await page.evaluate(
        ({ name }) =>
          new Promise((resolve, reject) => {
            const request = indexedDB.open(name, 2);
            request.onerror = () => reject(request.error);
            request.onupgradeneeded = () => {
              const database = request.result;
              const projects = database.createObjectStore('projects', { keyPath: 'id' });
              const backups = database.createObjectStore('backups', { keyPath: 'id' });
              projects.put({ id: '옛 프로젝트', name: '옛 프로젝트', handle: null, updatedAt: 1 });
              backups.put({ id: 'folder:옛 프로젝트:slot:1', projectKey: 'folder:옛 프로젝트', slot: '1', files: { 'index.html': 'old' } });
            };
            request.onsuccess = () => {
              request.result.close();
              resolve();
            };
          }),
        pageDatabase,
      );
      await page.goto(`${session.url}/index.html`);
      await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
      await page.waitForSelector('#recent-list .project-card-title');
      assert.equal(await page.textContent('#recent-list .project-card-title'), '옛 프로젝트');
      assert.deepEqual((await readStoredRecord(page, 'backups', 'folder:옛 프로젝트:slot:1')).files, { 'index.html': 'old' });
      assert.deepEqual(await page.evaluate(keptDrafts), {}, 'the drafts store exists and is empty');
    } finally {
      await session.close();
    }
  });

  // A preview counts as frozen only when the page ended while it was loading or settling and
  // ran no handler on its way out: a reload runs them.
  test('a tab reloaded right after the preview loaded starts with the preview on', async () => {
    const project = await road.openHome('settle-reload', { 'index.html': '<p>quick</p>' });
    try {
      await project.chooseFolder();
      await previewSettling(project);
      await project.page.reload();
      await project.page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
      const { previewOn, offPage } = await previewArea(project);
      assert.equal(previewOn, true, 'the preview switch');
      assert.equal(offPage.includes(hangNotice), false, `the notice in the preview area: ${offPage}`);
    } finally {
      await project.close();
    }
  });
});

onRoad('window', 'recovery on the window road alone', (road) => {
  test('a killed page process comes back with the project open and its edits, without a question', async () => {
    const project = await road.openProject('crashed', { 'index.html': '<p>hi</p>' }, { launch: { env: hang }, report: pageState });
    try {
      // The edit as one piece of typing, through the editor's own type command.
      await editor(project).unlock();
      await project.evaluate(() => {
        const view = window.monaco.editor.getEditors()[0];
        const model = view.getModel();
        view.setPosition(model.getPositionAt(model.getValueLength()));
        view.trigger('keyboard', 'type', { text: '<p>more</p>' });
      });
      await poll(async () => (await drafts(project))['index.html'] === '<p>hi</p><p>more</p>', 'the draft kept');
      // Past the preview's settling time (the page clears its mark then), so the crash is not
      // blamed on the preview.
      await project.waitFor(() => localStorage.getItem('tolami.previewLoading') === null);
      process.kill(webProcessOf(project.app), 'SIGKILL');
      const state = await project.report((state) => state.text === '<p>hi</p><p>more</p>', { what: 'the project back with its edit' });
      assert.deepEqual(state.unsaved, ['index.html']);
      assert.equal(state.saveButton, messages.saveButtonUnsaved);
      assert.equal(state.previewOn, true, 'the preview stays on');
      assert.equal(state.readBundle, 'function', 'the new page process loaded the web extension again');
      assert.equal(await project.readFile('index.html'), '<p>hi</p>');
      // The page brought back stays: the watchdog's probes reach it, so it is not ended again
      // (it would be after one unanswered question's time).
      const later = await project.report((report) => report.reportedAt > state.reportedAt + 3 * Number(hang.TOLAMI_TEST_HANG_MS), {
        what: 'reports from the page brought back, three watchdog times on',
      });
      assert.equal(later.loadedAt, state.loadedAt, 'the page brought back was not replaced again');
    } finally {
      await project.close();
    }
  });

  test('a hang typed into a script brings the page back on that script, and the console names it', async () => {
    // A much longer watchdog here, through the same seam: this page must live through its
    // start, the project's opening and the edit before the hang, and the page brought back
    // through its own start. On 2 cores with both end-to-end lanes running, the host's log
    // showed those busy stretches leave the question unanswered for 9 to 11 s: a 10 s
    // watchdog ended the page before game.js was open, or every page brought back while it
    // started, until the host stopped trying.
    const watchdog = 30000;
    const project = await road.openProject(
      'hung-while-typing',
      { 'index.html': withScript('', 'game.js'), 'game.js': `${fib}count(3);\n` },
      { launch: { env: { TOLAMI_TEST_HANG_MS: String(watchdog) } }, report: pageState },
    );
    try {
      await fileList(project).open('game.js');
      await project.waitFor(() => window.monaco.editor.getEditors()[0]?.getModel()?.getValue().includes('count(3)'));
      // The edit that makes the script hang; the preview reloads by itself after it.
      await project.evaluate(() => {
        document.getElementById('btn-toggle-edit').click();
        const model = window.monaco.editor.getEditors()[0].getModel();
        model.setValue(model.getValue().replace('count(3)', 'count(80)'));
      });
      const state = await project.report((state) => state.previewOn === false && state.tab === 'game.js' && state.console.length > 0, {
        what: 'the project back on game.js with the preview off and a console line',
        timeout: watchdog + 2 * pollTimeout,
      });
      assert.deepEqual(state.console, [messages.previewHangConsole('game.js')]);
    } finally {
      await project.close();
    }
  });
});
