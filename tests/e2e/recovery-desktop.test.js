// Nothing typed is lost in the desktop window: an application killed outright gets its
// edits back on the next opening (after the page's question, which shows what they change), and a page process that hangs or dies
// is replaced by the host, which brings the project back with its edits and, after a hang,
// the preview switched off.

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  answerConfirms,
  appTitle,
  confirmsAsked,
  findWindows,
  launchApp,
  openFolderThroughModal,
  pageEval,
  pageSettle,
  requestWindowClose,
  waitForFrameSignal,
  waitForPageSignal,
  webProcessOf,
} from './desktop-harness.js';
import { writeProject } from './launcher-steps.js';
import { answerDraftsOffer, readDraftsOffer } from './drafts-offer-steps.js';
import { messages } from './views.js';
import { poll, pollTimeout } from './wait.js';

const hangNotice = messages.previewStoppedAfterHang;

// The watchdog's time for an unanswered question, shortened through the test build's seam
// (5 s in the application): long enough for a page that is only busy starting on a loaded
// 2-core machine (a page ended while it starts would be ended again and again), and the hang
// tests no longer wait out the real one.
const hang = { TOLAMI_TEST_HANG_MS: '3000' };

let scratch;
before(() => {
  scratch = mkdtempSync(join(tmpdir(), 'tolami-recovery-'));
});
after(() => rmSync(scratch, { recursive: true, force: true }));

// What the page shows of the open project; runs in the page (through WebDriver, or inside
// the page script below).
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
  };
}

function editorState(session) {
  return pageSettle(session, pageState);
}

async function waitForEditor(session, check, what) {
  let last = null;
  await poll(
    async () => {
      const state = await editorState(session).catch(() => null);
      if (state?.ok) last = state.value;
      return state?.ok && check(state.value);
    },
    `${what} (last seen: ${JSON.stringify(last)})`,
  );
  return last;
}

// A page script that, in a page brought back by the host, writes what the page shows into
// recovery-report.txt of the project folder every half second (through the host's own
// command, which the folder chosen before the recovery is still allowed for).
function reportAfterRecovery(folderPath) {
  return `(() => {
    if (!location.search.includes('recovered')) return;
    const loadedAt = Date.now();
    const report = () => {
      const state = {
        ...(${pageState.toString()})(),
        readBundle: typeof window.__tolamiReadBundle,
        loadedAt,
        reportedAt: Date.now(),
      };
      window.__TOLAMI_HOST__
        .invoke('write_project_file', {
          folderPath: ${JSON.stringify(folderPath)},
          filePath: 'recovery-report.txt',
          content: JSON.stringify(state),
        })
        .catch(() => {});
    };
    setInterval(report, 500);
  })();`;
}

// A report comes from a page brought back: a hang waited out, a page process ended and a new
// one started, which takes longer than one poll's default on a loaded machine.
async function waitForReport(folderPath, check, what, timeout = 2 * pollTimeout) {
  const file = join(folderPath, 'recovery-report.txt');
  let last = null;
  await poll(
    () => {
      try {
        last = JSON.parse(readFileSync(file, 'utf8'));
      } catch {
        return false;
      }
      return check(last);
    },
    `${what} (last report: ${JSON.stringify(last)})`,
    timeout,
  );
  return last;
}

function keptDraftCount(session) {
  return pageEval(
    session,
    () =>
      new Promise((resolve) => {
        const request = indexedDB.open('TolamiSchoolDB');
        request.onsuccess = () => {
          const database = request.result;
          if (!database.objectStoreNames.contains('drafts')) return resolve(0);
          const count = database.transaction('drafts').objectStore('drafts').count();
          count.onsuccess = () => resolve(count.result);
        };
        request.onerror = () => resolve(0);
      }),
  );
}

// Opens the folder, unlocks the editor, types at the end of index.html and waits until its
// draft is kept.
async function openAndType(app, typed) {
  await openFolderThroughModal(app.session);
  await waitForEditor(app.session, (state) => state.tab === 'index.html' && state.text !== null, 'index.html open');
  await pageEval(
    app.session,
    (typed) => {
      document.getElementById('btn-toggle-edit').click();
      const editor = window.monaco.editor.getEditors()[0];
      const model = editor.getModel();
      editor.setPosition(model.getPositionAt(model.getValueLength()));
      editor.trigger('keyboard', 'type', { text: typed });
    },
    typed,
  );
  await poll(async () => (await keptDraftCount(app.session)) === 1, 'the draft kept');
}

describe('recovery in the desktop window', () => {
  test('an application killed outright asks on the next opening and restores the edits as unsaved', async () => {
    const project = join(scratch, 'killed');
    writeProject(project, { 'index.html': 'x', 'style.css': 'p {}' });
    const dataHome = join(scratch, 'killed-data');
    const first = await launchApp({ dataHome, folderToPick: project });
    try {
      await openAndType(first, 'yz');
      process.kill(first.pid, 'SIGKILL');
    } finally {
      await first.quit();
    }

    const second = await launchApp({ dataHome, folderToPick: project });
    try {
      await answerConfirms(second.session, true);
      await openFolderThroughModal(second.session);
      const offer = await waitForPageSignal(second.session, readDraftsOffer);
      assert.deepEqual(offer.files, [
        { file: messages.draftsOfferFile('index.html'), ticked: true, changes: messages.draftsOfferChanges(1, 1), lines: ['− x', '+ xyz'], more: '' },
      ]);
      await pageEval(second.session, answerDraftsOffer, ['index.html']);
      const state = await waitForEditor(second.session, (state) => state.text === 'xyz', 'the draft in the editor');
      assert.deepEqual(await confirmsAsked(second.session), [], 'no dialog of the host');
      assert.deepEqual(state.unsaved, ['index.html']);
      assert.equal(state.saveButton, messages.saveButtonUnsaved);
      assert.equal(readFileSync(join(project, 'index.html'), 'utf8'), 'x', 'the file on disk is unchanged');
    } finally {
      await second.quit();
    }
  });

  test('a killed page process comes back with the project open and its edits, without a question', async () => {
    const project = join(scratch, 'crashed');
    writeProject(project, { 'index.html': '<p>hi</p>' });
    const app = await launchApp({ folderToPick: project, pageScript: reportAfterRecovery(project), env: hang });
    try {
      await openAndType(app, '<p>more</p>');
      // Past the preview's settling time (the page clears its mark then), so the crash is not
      // blamed on the preview.
      await waitForPageSignal(app.session, () => localStorage.getItem('tolami.previewLoading') === null);
      process.kill(webProcessOf(app), 'SIGKILL');
      const state = await waitForReport(
        project,
        (state) => state.text === '<p>hi</p><p>more</p>',
        'the project back with its edit',
      );
      assert.deepEqual(state.unsaved, ['index.html']);
      assert.equal(state.saveButton, messages.saveButtonUnsaved);
      assert.equal(state.previewOn, true, 'the preview stays on');
      assert.equal(state.readBundle, 'function', 'the new page process loaded the web extension again');
      assert.equal(readFileSync(join(project, 'index.html'), 'utf8'), '<p>hi</p>');
      // The page brought back stays: the watchdog's probes reach it, so it is not ended again
      // (it would be after one unanswered question's time).
      const later = await waitForReport(
        project,
        (report) => report.reportedAt > state.reportedAt + 3 * Number(hang.TOLAMI_TEST_HANG_MS),
        'reports from the page brought back, three watchdog times on',
      );
      assert.equal(later.loadedAt, state.loadedAt, 'the page brought back was not replaced again');
    } finally {
      await app.quit();
    }
  });

  // Recursion without a loop statement: nothing the loop guard sees, and far longer than the
  // watchdog waits. (A catastrophic regular expression does the same in other engines; this
  // engine's expression matcher finishes the usual examples at once.)
  const fib = 'function count(n) { return n < 2 ? n : count(n - 1) + count(n - 2); }\n';
  for (const [when, hangScript] of [
    ['while it loads', `${fib}count(80);\n`],
    ['from a timer just after it loaded', `${fib}setTimeout(() => count(80), 300);\n`],
  ]) {
    test(`a preview that hangs the page ${when} comes back with the project open, the preview off and the notice`, async () => {
      const project = join(scratch, `hung-${when.split(' ')[0]}`);
      writeProject(project, {
        'index.html': '<!doctype html><html><head></head><body><script src="hang.js"></script></body></html>',
        'hang.js': hangScript,
      });
      const app = await launchApp({ folderToPick: project, pageScript: reportAfterRecovery(project), env: hang });
      try {
        await openFolderThroughModal(app.session);
        const state = await waitForReport(
          project,
          (state) => state.tab === 'index.html' && state.previewOn === false,
          'the project back with the preview off',
        );
        assert.ok(state.offPage.includes(hangNotice), `the notice in the preview area: ${state.offPage}`);
        assert.equal(state.title, project.split('/').pop());
      } finally {
        await app.quit();
      }
    });
  }

  test('a hang typed into a script brings the page back on that script, and the console names it', async () => {
    const project = join(scratch, 'hung-while-typing');
    writeProject(project, {
      'index.html': '<!doctype html><html><head></head><body><script src="game.js"></script></body></html>',
      'game.js': `${fib}count(3);\n`,
    });
    // A much longer watchdog here, through the same seam: this page must live through its
    // start, the project's opening and the edit before the hang, and the page brought back
    // through its own start. On 2 cores with both end-to-end lanes running, the host's log
    // showed those busy stretches leave the question unanswered for 9 to 11 s: a 10 s
    // watchdog ended the page before game.js was open, or every page brought back while it
    // started, until the host stopped trying.
    const watchdog = 30000;
    const app = await launchApp({ folderToPick: project, pageScript: reportAfterRecovery(project), env: { TOLAMI_TEST_HANG_MS: String(watchdog) } });
    try {
      await openFolderThroughModal(app.session);
      await waitForEditor(app.session, (state) => state.tab === 'index.html', 'index.html open');
      await waitForPageSignal(app.session, () => document.querySelector('#file-list .file-name[title="game.js"]'));
      await pageEval(app.session, () => document.querySelector('#file-list .file-name[title="game.js"]').click());
      await waitForEditor(app.session, (state) => state.tab === 'game.js' && state.text !== null, 'game.js open');
      // The edit that makes the script hang; the preview reloads by itself after it.
      await pageEval(app.session, () => {
        document.getElementById('btn-toggle-edit').click();
        const model = window.monaco.editor.getEditors()[0].getModel();
        model.setValue(model.getValue().replace('count(3)', 'count(80)'));
      });
      const state = await waitForReport(
        project,
        (state) => state.previewOn === false && state.tab === 'game.js' && state.console.length > 0,
        'the project back on game.js with the preview off and a console line',
        watchdog + 2 * pollTimeout,
      );
      assert.deepEqual(state.console, [messages.previewHangConsole('game.js')]);
    } finally {
      await app.quit();
    }
  });

  test('a window closed right after its preview loaded starts with the preview on', async () => {
    const project = join(scratch, 'closed-quickly');
    writeProject(project, { 'index.html': '<p>quick</p>' });
    const dataHome = join(scratch, 'closed-quickly-home');
    const first = await launchApp({ folderToPick: project, dataHome });
    try {
      await openFolderThroughModal(first.session);
      await waitForFrameSignal(first.session, () => document.body?.textContent.includes('quick'));
      await waitForPageSignal(first.session, () => localStorage.getItem('tolami.previewLoading') !== null);
      const [mainWindow] = findWindows(appTitle);
      requestWindowClose(mainWindow);
      await poll(() => !findWindows(appTitle).includes(mainWindow), 'the window closed');
    } finally {
      await first.quit();
    }
    const second = await launchApp({ dataHome });
    try {
      const page = await pageEval(second.session, () => ({
        previewOn: document.getElementById('server-toggle').checked,
        offPage: document.getElementById('preview-frame').srcdoc,
      }));
      assert.deepEqual(page, { previewOn: true, offPage: '' });
    } finally {
      await second.quit();
    }
  });
});
