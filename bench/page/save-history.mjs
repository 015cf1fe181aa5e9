// The save history in Chromium: what recording a save of a 100 KB file adds to the save, and
// how long the history panel takes to open with 100 versions. The file's history is filled
// to its limit first, so that every save also drops the oldest version.
//   Recording: the save runs as the pupil's (Save button until the page says saved); the
//   recording, issued once the file is written, runs after that without holding up the save;
//   its own time (reading the newest version, counting changed lines, writing, trimming) is
//   the page's User Timing measure "save history: recording", and the part of it that holds
//   the page's thread "save history: work on the page thread". The peer: the save itself.
//   Panel: 기록 pressed until the list shows every version and the comparison is drawn, for
//   the file with 100 versions and, alternating, for a file with one.
// Prints medians; asserts nothing.
//   bench/page/save-history.sh   (env: RUNS, default 9)
import { withPage } from '../../tests/e2e/browser-harness.js';
import { openProjectFolder, waitForEditorFile } from '../../tests/e2e/editor-steps.js';

const runs = Number(process.env.RUNS || 9);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const folder = 'history-bench';

function gameScript(targetBytes) {
  const lines = [];
  for (let index = 0; lines.join('\n').length < targetBytes; index += 1) {
    lines.push(`function move${index}(sprite) { sprite.x += ${index % 7}; sprite.y -= ${index % 5}; return sprite; }`);
  }
  return lines.join('\n');
}

const script = gameScript(100 * 1024);

// 99 earlier versions of game.js, each one line apart, as the page would have kept them.
function fillHistory({ key, text, count }) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('TolamiSchoolDB');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const database = request.result;
      const transaction = database.transaction(['history', 'historyTexts'], 'readwrite');
      const store = transaction.objectStore('history');
      const start = Date.now() - count * 60000;
      const texts = transaction.objectStore('historyTexts');
      const put = (record, text) => {
        store.put(record);
        texts.put({ ...record, text });
      };
      for (let index = 0; index < count; index += 1) {
        const version = `${text}\n// 버전 ${index}`;
        put({ projectKey: key, path: 'game.js', savedAt: start + index * 60000, kind: 'save', size: version.length, added: 1, removed: 1 }, version);
      }
      put({ projectKey: key, path: 'style.css', savedAt: start, kind: 'save', size: 4, added: 1, removed: 0 }, 'p {}');
      transaction.oncomplete = () => {
        database.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
  });
}

// One save of a changed line: -> { save, recording } in ms.
function timedSave(run) {
  const measured = () => performance.getEntriesByName('save history: recording');
  const before = measured().length;
  return new Promise((resolve) => {
    const editor = window.monaco.editor.getEditors()[0];
    const model = editor.getModel();
    const line = model.getLineCount();
    editor.executeEdits('bench', [{ range: { startLineNumber: line, startColumn: 1, endLineNumber: line, endColumn: model.getLineMaxColumn(line) }, text: `// 저장 ${run}` }]);
    const button = document.getElementById('btn-save-file');
    const started = performance.now();
    button.click();
    const poll = () => {
      if (button.textContent !== '저장') {
        setTimeout(poll, 0);
        return;
      }
      const saved = performance.now();
      const recorded = () => {
        if (measured().length === before) setTimeout(recorded, 1);
        else {
          const work = performance.getEntriesByName('save history: work on the page thread').at(-1).duration;
          resolve({ save: saved - started, recording: measured().at(-1).duration, work });
        }
      };
      recorded();
    };
    poll();
  });
}

function timedPanel(count) {
  return new Promise((resolve) => {
    const started = performance.now();
    document.getElementById('btn-file-history').click();
    const poll = () => {
      const listed = document.querySelectorAll('#history-list .history-item').length === count;
      const drawn = document.querySelector('#history-diff .monaco-diff-editor .view-lines');
      if (listed && drawn) resolve(performance.now() - started);
      else setTimeout(poll, 0);
    };
    poll();
  });
}

async function openFile(page, path) {
  await page.click(`#file-list .file-item:has(.file-name[title="${path}"])`);
  await waitForEditorFile(page, path);
}

await withPage({ shared: false }, async (session) => {
  const { page } = session;
  await page.evaluate(fillHistory, { key: `folder:${folder}`, text: script, count: 99 });
  await openProjectFolder(session, folder, { 'index.html': '<script src="game.js"></script>', 'game.js': script, 'style.css': 'p {}' }, 'index.html');
  await openFile(page, 'game.js');
  await page.click('#btn-toggle-edit');

  const saves = [];
  const recordings = [];
  const work = [];
  for (let run = 0; run < runs * 2; run += 1) {
    const timing = await page.evaluate(timedSave, run);
    saves.push(timing.save);
    recordings.push(timing.recording);
    work.push(timing.work);
    await page.waitForTimeout(200);
  }
  const versions = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const request = indexedDB.open('TolamiSchoolDB');
        request.onsuccess = () => {
          const range = IDBKeyRange.bound(['folder:history-bench', 'game.js', -Infinity], ['folder:history-bench', 'game.js', Infinity]);
          const count = request.result.transaction('history').objectStore('history').count(range);
          count.onsuccess = () => resolve(count.result);
        };
      }),
  );
  console.log(`save of a 100 KB file (${runs * 2} saves, history kept at ${versions} versions)`);
  console.log(`  the save itself (peer):          median ${median(saves).toFixed(1)} ms`);
  console.log(`  its recording, after the save:   median ${median(recordings).toFixed(1)} ms (ratio ${(median(recordings) / median(saves)).toFixed(2)}; target ≤ 20 ms)`);
  console.log(`  of it on the page's thread:      median ${median(work).toFixed(1)} ms`);

  const full = [];
  const single = [];
  await page.click('#btn-toggle-edit');
  for (let run = 0; run < runs; run += 1) {
    for (const [path, count, times] of [['game.js', 100, full], ['style.css', 1, single]]) {
      await openFile(page, path);
      times.push(await page.evaluate(timedPanel, count));
      await page.click('#btn-history-close');
      await page.waitForSelector('#history-modal.hidden', { state: 'attached' });
    }
  }
  console.log(`history panel open until listed and compared (${runs} each)`);
  console.log(`  game.js, 100 versions of 100 KB:  median ${median(full).toFixed(0)} ms (target ≤ 150 ms)`);
  console.log(`  style.css, 1 version (peer):      median ${median(single).toFixed(0)} ms (ratio ${(median(full) / median(single)).toFixed(2)})`);
});
