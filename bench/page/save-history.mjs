// The save history in Chromium: what recording a save of a 100 KB file adds to the save, and
// how long the history panel takes to open with 100 versions. The file's history is filled
// to its limit first, so that every save also drops the oldest version.
//   Recording: the save runs as the pupil's (Save button until the page says saved); then
//   the page waits for a read of the history store, which the database orders after the
//   save's recording. A read of another store, alternating with it, is the peer: the
//   difference is the recording's time after the save itself.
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
      const transaction = database.transaction('history', 'readwrite');
      const store = transaction.objectStore('history');
      const start = Date.now() - count * 60000;
      for (let index = 0; index < count; index += 1) {
        const version = `${text}\n// 버전 ${index}`;
        store.put({ projectKey: key, path: 'game.js', savedAt: start + index * 60000, kind: 'save', text: version, size: version.length, added: 1, removed: 1 });
      }
      store.put({ projectKey: key, path: 'style.css', savedAt: start, kind: 'save', text: 'p {}', size: 4, added: 1, removed: 0 });
      transaction.oncomplete = () => {
        database.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
  });
}

// One save of a changed line: -> { save, after } in ms (after: until a read of `store`
// issued once the save finished has completed).
function timedSave({ run, store }) {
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
      const request = indexedDB.open('TolamiSchoolDB');
      request.onsuccess = () => {
        const database = request.result;
        const transaction = database.transaction(store, 'readonly');
        transaction.objectStore(store).count();
        transaction.oncomplete = () => {
          database.close();
          resolve({ save: saved - started, after: performance.now() - saved });
        };
      };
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

await withPage(async (session) => {
  const { page } = session;
  await page.evaluate(fillHistory, { key: `folder:${folder}`, text: script, count: 99 });
  await openProjectFolder(session, folder, { 'index.html': '<script src="game.js"></script>', 'game.js': script, 'style.css': 'p {}' }, 'index.html');
  await openFile(page, 'game.js');
  await page.click('#btn-toggle-edit');

  const saves = [];
  const recorded = [];
  const peer = [];
  for (let run = 0; run < runs * 2; run += 1) {
    const store = run % 2 === 0 ? 'history' : 'projects';
    const timing = await page.evaluate(timedSave, { run, store });
    saves.push(timing.save);
    (store === 'history' ? recorded : peer).push(timing.after);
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
  const added = median(recorded) - median(peer);
  console.log(`save of a 100 KB file (${runs * 2} saves, history kept at ${versions} versions)`);
  console.log(`  the save itself:                         median ${median(saves).toFixed(1)} ms`);
  console.log(`  then until the history has the version:  median ${median(recorded).toFixed(1)} ms`);
  console.log(`  then until another store reads (peer):   median ${median(peer).toFixed(1)} ms`);
  console.log(`  recording adds:                          ${added.toFixed(1)} ms (target ≤ 20 ms)`);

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
