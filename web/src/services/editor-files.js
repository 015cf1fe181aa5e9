// The code editor's files on the browser road. The service worker keeps the page's own files
// when it installs, and the editor's (most of the bytes) only when this page asks, once the
// worker controls it (worker/sw.js): a first visit is ready early, and the editor's files
// follow while the pupil looks at the home view or opens a project. A start with files
// missing (the network went away the last time) asks again, and so does the network coming
// back.

// Asks the worker that controls the page -> its { kept } answer, or null without a worker
// (or, with `waitMs`, when it has not answered by then: a worker of an older version, which
// keeps everything on installing, answers nothing).
function askWorker(type, waitMs = null) {
  const worker = navigator.serviceWorker?.controller;
  if (!worker) return Promise.resolve(null);
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => {
      channel.port1.close();
      resolve(event.data);
    };
    worker.postMessage({ type }, [channel.port2]);
    if (waitMs !== null) setTimeout(resolve, waitMs, null);
  });
}

// The worker's look at its cache takes milliseconds; an alert waits no longer than this.
const KEPT_ANSWER_WAIT_MS = 2000;

let keeping = null;
let askedWhenOnline = false;

// Not awaited by start-up -> whether every editor file is kept (true where nothing is kept:
// the window, the dev server).
export function keepEditorFiles() {
  keeping ??= askWorker('KEEP_EDITOR_FILES')
    .then((answer) => answer?.kept ?? true)
    .finally(() => {
      keeping = null;
    });
  if (!askedWhenOnline) {
    askedWhenOnline = true;
    window.addEventListener('online', () => keepEditorFiles());
  }
  return keeping;
}

// -> false when the worker lacks one of the editor's files now, so that the editor cannot
// start without the network.
export async function editorFilesKept() {
  return (await askWorker('EDITOR_FILES_KEPT', KEPT_ANSWER_WAIT_MS))?.kept ?? true;
}
