// Writing a file's whole content so that nothing is lost on the way: a reader (the next
// opening, after a crash too) meets either the old bytes or the new ones, never a file cut
// short. Where the browser offers writable streams (Chromium, Firefox, Safari 26) the stream
// is that by the File System standard: it writes into a swap file of its own that replaces
// the file only when it is closed. Safari before 26 has none; there a worker (the only place
// that engine's synchronous access exists) writes a swap file beside the file in the
// origin-private file system and moves it over the file in one step
// (whole-file-write-worker.js).

let worker = null;
let nextId = 1;
const waiting = new Map();
// One write at a time through the worker: a swap file is opened for exclusive access.
let queue = Promise.resolve();

function writeWorker() {
  if (worker) return worker;
  worker = new Worker(new URL('./whole-file-write-worker.js', import.meta.url), { type: 'module' });
  worker.onmessage = ({ data }) => {
    const pending = waiting.get(data.id);
    if (!pending) return;
    waiting.delete(data.id);
    if (data.error) pending.reject(new DOMException(data.error.message, data.error.name));
    else pending.resolve();
  };
  worker.onerror = (event) => {
    for (const pending of waiting.values()) pending.reject(new Error(event.message || 'file writer failed'));
    waiting.clear();
  };
  return worker;
}

async function writeThroughWorker(fileHandle, content) {
  const path = await (await navigator.storage.getDirectory()).resolve(fileHandle);
  if (!path) throw new DOMException('the file is outside the app storage', 'NotAllowedError');
  const bytes = await new Blob([content]).arrayBuffer();
  const id = nextId;
  nextId += 1;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    writeWorker().postMessage({ id, path, bytes }, [bytes]);
  });
}

// Replaces the file's content with `content` (a text, a Blob or bytes).
export async function writeWholeFile(fileHandle, content) {
  if (typeof fileHandle.createWritable === 'function') {
    const writable = await fileHandle.createWritable();
    try {
      await writable.write(content);
      await writable.close();
    } catch (error) {
      // The file keeps its old bytes; the stream's swap file goes.
      await writable.abort?.().catch(() => {});
      throw error;
    }
    return;
  }
  const turn = queue.then(() => writeThroughWorker(fileHandle, content));
  queue = turn.catch(() => {});
  await turn;
}
