// A project from someone else, for the isolation tests of both roads (preview-isolation.test.js
// in Chromium, preview-isolation-desktop.test.js in the window): its page script tries each
// row of a table against the app and records what happened.
//
// Exports
//   appAttempts                  [name, async function body]: what every road must refuse. A
//                                row is refused when its body throws (the engine says no, or
//                                the body found nothing of the app's).
//   ownStorage                   [name, body, expected]: the pupil's own storage, which must
//                                keep working in the preview's origin.
//   hostilePage(rows, extra?)    index.html that runs every row in turn, sets
//                                window.results[name] = { done: text } | { refused: text } and
//                                then the title "tried"; `extra` is more script for the page.
import { databaseName } from '../../web/src/services/database.js';

export const appAttempts = [
  ["reads the app page's DOM through window.parent", 'return parent.document.body.innerHTML.length;'],
  ["rewrites the app page's DOM through window.top", "top.document.body.textContent = 'pwned'; return 'rewritten';"],
  ["calls the app page's globals", "return typeof top.showDirectoryPicker + ' ' + top.eval('document.title');"],
  ["reads the app page's local storage", 'return parent.localStorage.length;'],
  ["opens the app's database and reads other projects' records", `
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open(${JSON.stringify(databaseName)});
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const stores = [...db.objectStoreNames];
    if (stores.length === 0) throw new Error('a database of this origin, with no stores');
    const records = await new Promise((resolve) => {
      const all = db.transaction(stores[0]).objectStore(stores[0]).getAll();
      all.onsuccess = () => resolve(all.result);
    });
    return JSON.stringify(records);`],
  ['navigates the top page', "top.location.href = 'about:blank#pwned'; return 'asked';"],
  ['opens the top page elsewhere by name', "if (!window.open('about:blank#pwned', '_top')) throw new Error('no window'); return 'asked';"],
];

export const ownStorage = [
  ['keeps its own localStorage', "localStorage.setItem('score', '7'); return localStorage.getItem('score');", '7'],
  ['keeps its own IndexedDB', `
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open('pupil-game', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('scores');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    await new Promise((resolve) => {
      const put = db.transaction('scores', 'readwrite');
      put.objectStore('scores').put(12, 'best');
      put.oncomplete = resolve;
    });
    return new Promise((resolve) => {
      const get = db.transaction('scores').objectStore('scores').get('best');
      get.onsuccess = () => resolve(String(get.result));
    });`, '12'],
];

export function hostilePage(rows, extra = '') {
  return `<!doctype html>
<html><head><title>hostile</title><link rel="stylesheet" href="style.css"></head>
<body><h1 id="title">친구가 준 게임</h1>
<script>
window.results = {};
const rows = [${rows.map(([name, body]) => `[${JSON.stringify(name)}, async () => { ${body} }]`).join(',\n')}];
(async () => {
  for (const [name, run] of rows) {
    try {
      window.results[name] = { done: String(await run()) };
    } catch (error) {
      window.results[name] = { refused: String(error && error.name) + ': ' + String(error && error.message) };
    }
  }
  document.title = 'tried';
})();
${extra}
</script></body></html>`;
}
