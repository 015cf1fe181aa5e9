// A page that asks its browser what the browser road needs of it: the origin-private file
// system (a folder, a file made, written with a writable stream and with a worker's sync
// access handle, read back, listed, removed; a file kept from an earlier visit), the Storage
// API (estimate, persisted, persist), IndexedDB, the service worker and the folder chooser.
// It posts its findings to the server that served it, so that it needs no driver: any
// browser that opens the address reports.
//
// startProbeServer() -> { url, report(timeout) -> Promise<findings>, close() }
//   findings = { userAgent, steps: [{ name, ok, value?, error? }] }
// printFindings(label, findings) prints one line per step.
import { createServer } from 'node:http';

// Each step runs in the page; a failing step records `name: message` and the probe goes on.
const probeScript = `
const steps = [];
// A step that does not answer (Firefox's persist() waits for the user's answer to its
// permission prompt) is recorded as such after 5 s.
async function step(name, fn) {
  try {
    const value = await Promise.race([
      fn(),
      new Promise((resolve, reject) => setTimeout(() => reject(new Error('no answer within 5 s')), 5000)),
    ]);
    steps.push({ name, ok: true, value: value === undefined ? null : value });
    return value;
  } catch (error) {
    steps.push({ name, ok: false, error: (error && error.name ? error.name + ': ' : '') + (error && error.message || String(error)) });
    return undefined;
  }
}
const workerSource = \`onmessage = async () => {
  try {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle('worker.txt', { create: true });
    const access = await handle.createSyncAccessHandle();
    const bytes = new TextEncoder().encode('워커');
    access.truncate(0);
    access.write(bytes, { at: 0 });
    access.flush();
    const back = new Uint8Array(access.getSize());
    access.read(back, { at: 0 });
    access.close();
    postMessage({ ok: true, value: new TextDecoder().decode(back) });
  } catch (error) {
    postMessage({ ok: false, error: error.name + ': ' + error.message });
  }
};\`;
async function probe() {
  await step('secure context', () => window.isSecureContext);
  await step('folder chooser (showDirectoryPicker)', () => typeof window.showDirectoryPicker === 'function');
  await step('folder upload (input webkitdirectory)', () => 'webkitdirectory' in HTMLInputElement.prototype);
  await step('service worker API', () => 'serviceWorker' in navigator);
  await step('IndexedDB put and get', () => new Promise((resolve, reject) => {
    const open = indexedDB.open('probe', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('s');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const t = open.result.transaction('s', 'readwrite');
      t.objectStore('s').put('값', 'k');
      t.oncomplete = () => {
        const get = open.result.transaction('s').objectStore('s').get('k');
        get.onsuccess = () => resolve(get.result === '값');
        get.onerror = () => reject(get.error);
      };
      t.onerror = () => reject(t.error);
    };
  }));
  await step('navigator.storage.getDirectory', () => typeof navigator.storage?.getDirectory);
  await step('FileSystemFileHandle: createWritable, createSyncAccessHandle', () =>
    typeof FileSystemFileHandle === 'undefined'
      ? 'no FileSystemFileHandle'
      : ['createWritable', 'createSyncAccessHandle'].map((name) => name + ' ' + (name in FileSystemFileHandle.prototype)).join(', '));
  await step('FileSystemWritableFileStream', () => typeof FileSystemWritableFileStream);
  const root = await step('getDirectory()', async () => {
    const handle = await navigator.storage.getDirectory();
    window.__root = handle;
    return handle.kind;
  }) && window.__root;
  if (root) {
    const folder = await step('folder made', async () => {
      window.__folder = await root.getDirectoryHandle('probe', { create: true });
      return window.__folder.kind;
    }) && window.__folder;
    const file = folder && await step('file made', async () => {
      window.__file = await folder.getFileHandle('a.txt', { create: true });
      return window.__file.kind;
    }) && window.__file;
    if (file) {
      await step('createWritable, write, close', async () => {
        const writable = await file.createWritable();
        await writable.write('안녕 OPFS');
        await writable.close();
        return true;
      });
      await step('read back', async () => (await file.getFile()).text());
    }
    await step('sync access handle in a worker', () => new Promise((resolve, reject) => {
      const worker = new Worker(URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' })));
      worker.onmessage = ({ data }) => (data.ok ? resolve(data.value) : reject(new Error(data.error)));
      worker.onerror = (event) => reject(new Error(event.message || 'worker error'));
      worker.postMessage('go');
    }));
    // The File System standard's stream writes a swap file and replaces the file on close: a
    // reader meanwhile should meet the old bytes or the new ones, never a file cut short.
    await step('100 replacements (createWritable) seen by a reader meanwhile', async () => {
      const handle = await root.getFileHandle('replaced.json', { create: true });
      const write = async (text) => {
        const writable = await handle.createWritable();
        await writable.write(text);
        await writable.close();
      };
      await write('{"n":0}');
      const seen = { whole: 0, empty: 0, cut: 0, missing: 0 };
      let stop = false;
      const reader = (async () => {
        while (!stop) {
          try {
            const text = await (await (await root.getFileHandle('replaced.json')).getFile()).text();
            if (text === '') seen.empty += 1;
            else {
              try {
                JSON.parse(text);
                seen.whole += 1;
              } catch {
                seen.cut += 1;
              }
            }
          } catch {
            seen.missing += 1;
          }
        }
      })();
      for (let n = 1; n <= 100; n += 1) await write(JSON.stringify({ n, pad: 'x'.repeat(n * 10) }));
      stop = true;
      await reader;
      await root.removeEntry('replaced.json');
      return 'reads: ' + seen.whole + ' whole, ' + seen.empty + ' empty, ' + seen.cut + ' cut short, ' + seen.missing + ' missing';
    });
    await step('entries listed', async () => {
      const names = [];
      for await (const [name] of root.entries()) names.push(name);
      return names.sort().join(',');
    });
    if (folder) await step('folder removed', async () => { await root.removeEntry('probe', { recursive: true }); return true; });
    await step('kept from an earlier visit', async () => {
      const kept = await root.getDirectoryHandle('kept', { create: true });
      const handle = await kept.getFileHandle('visits.txt', { create: true });
      const before = Number((await (await handle.getFile()).text()) || 0);
      const writable = await handle.createWritable();
      await writable.write(String(before + 1));
      await writable.close();
      return before + ' earlier visit(s)';
    });
  }
  await step('storage.estimate()', async () => {
    const { usage, quota } = await navigator.storage.estimate();
    return 'usage ' + usage + ', quota ' + quota;
  });
  await step('storage.persisted()', () => navigator.storage.persisted());
  await step('storage.persist()', () => navigator.storage.persist());
  await fetch('/report', { method: 'POST', body: JSON.stringify({ userAgent: navigator.userAgent, steps }) });
  document.title = 'probe done';
}
probe();
`;

const page = `<!doctype html><meta charset="utf-8"><title>probe</title><script type="module">${probeScript}</script>`;

export async function startProbeServer() {
  const waiting = [];
  const server = createServer((req, res) => {
    if (req.method === 'POST' && req.url === '/report') {
      let body = '';
      req.on('data', (chunk) => (body += chunk));
      req.on('end', () => {
        res.writeHead(204).end();
        waiting.shift()?.(JSON.parse(body));
      });
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    res.end(page);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    report: (timeout = 60000) =>
      new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no report within ${timeout} ms`)), timeout);
        waiting.push((findings) => {
          clearTimeout(timer);
          resolve(findings);
        });
      }),
    close: () =>
      new Promise((done) => {
        server.closeAllConnections?.();
        server.close(() => done());
      }),
  };
}

export function printFindings(label, findings) {
  console.log(`\n== ${label}`);
  console.log(`   user agent: ${findings.userAgent}`);
  for (const { name, ok, value, error } of findings.steps) {
    console.log(`   ${ok ? 'ok  ' : 'FAIL'} ${name}: ${ok ? JSON.stringify(value) : error}`);
  }
}
