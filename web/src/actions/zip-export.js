// ZIP export: the project files held in memory (unsaved edits included) as one archive to
// hand in, and the download of a Blob under a file name.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { linkedFolderName } from '../services/project-folder.js';
import { setSaveStatus } from '../panels/save-status.js';

// Served beside the page so that the export works without internet. Resolved against the
// page's address rather than location.origin, which is "null" under a custom scheme in some
// engines, and relative to it, for a page hosted in a folder. The build puts the installed
// version into the path (__JSZIP_PATH__, from web/vendor-paths.js).
const zipLibraryPath = `.${__JSZIP_PATH__}/jszip.min.js`;

function zipLibraryUrl() {
  return new URL(zipLibraryPath, window.location.href).href;
}

export async function exportProject() {
  if (state.projectMode === 'singleFile') {
    const text = state.projectFiles.get('index.html');
    downloadBlob(
      new Blob([typeof text === 'string' ? text : ''], { type: 'text/html' }),
      'index.html',
    );
    return;
  }
  if (window.JSZip) {
    await buildProjectZip();
    return;
  }
  const badge = holdSavingBadge();
  try {
    if (await loadZipLibrary()) await buildProjectZip();
  } finally {
    badge.release();
  }
}

// While the library loads the badge says "saving"; once the export has ended it goes back to
// what it showed before, unless something else has changed it in the meantime.
let badgeHolds = 0;
let badgeBefore = null;
let badgeSaving = null;

function badgeSnapshot() {
  const badge = dom.syncStatus;
  return {
    className: badge.className,
    html: badge.innerHTML,
    nodes: [...badge.childNodes].map((node) => node.cloneNode(true)),
    title: badge.getAttribute('title'),
  };
}

function sameBadge(a, b) {
  return a.className === b.className && a.html === b.html && a.title === b.title;
}

function holdSavingBadge() {
  if (badgeHolds === 0) {
    badgeBefore = badgeSnapshot();
    setSaveStatus('saving');
    badgeSaving = badgeSnapshot();
  }
  badgeHolds += 1;
  let released = false;
  return {
    release() {
      if (released) return;
      released = true;
      badgeHolds -= 1;
      if (badgeHolds > 0 || !sameBadge(badgeSnapshot(), badgeSaving)) return;
      const badge = dom.syncStatus;
      badge.className = badgeBefore.className;
      badge.replaceChildren(...badgeBefore.nodes);
      if (badgeBefore.title === null) badge.removeAttribute('title');
      else badge.setAttribute('title', badgeBefore.title);
    },
  };
}

// Resolves to the ZIP library (window.JSZip), loaded on first use, or null when it does not
// load.
export async function zipLibrary() {
  if (window.JSZip || (await loadZipLibrary())) return window.JSZip;
  return null;
}

// Appends the library's script element and resolves to true once window.JSZip exists, or to
// false when the script does not load. Every call appends its own element, as a second
// press while the first load is still under way does.
function loadZipLibrary() {
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = zipLibraryUrl();
    const restoreAmd = hideAmdFrom(script);
    script.onload = () => {
      restoreAmd();
      resolve(Boolean(window.JSZip));
    };
    script.onerror = () => {
      restoreAmd();
      resolve(false);
    };
    document.body.append(script);
  });
}

// The editor's module loader defines define.amd, and JSZip's build registers itself as an
// anonymous module instead of setting window.JSZip whenever it sees that. Hide the property
// from the library's own script elements while they run; every other script still sees the
// loader as it is. One getter serves every load under way, since a second press can append
// a second element before the first has run.
const scriptsWithoutAmd = new Set();
let amdHidden = null;

function hideAmdFrom(script) {
  if (!amdHidden) {
    const define = window.define;
    if (typeof define !== 'function' || !Object.hasOwn(define, 'amd')) return () => {};
    const original = Object.getOwnPropertyDescriptor(define, 'amd');
    if (!original.configurable) return () => {};
    const value = define.amd;
    const getter = () => (scriptsWithoutAmd.has(document.currentScript) ? undefined : value);
    Object.defineProperty(define, 'amd', {
      configurable: true,
      enumerable: original.enumerable,
      get: getter,
      set: (next) => Object.defineProperty(define, 'amd', { ...original, value: next }),
    });
    amdHidden = { define, original, getter };
  }
  scriptsWithoutAmd.add(script);
  return () => {
    scriptsWithoutAmd.delete(script);
    if (scriptsWithoutAmd.size > 0 || !amdHidden) return;
    const { define, original, getter } = amdHidden;
    amdHidden = null;
    // Put the loader's own property back, unless someone has replaced it meanwhile.
    if (Object.getOwnPropertyDescriptor(define, 'amd')?.get === getter) {
      Object.defineProperty(define, 'amd', original);
    }
  };
}

function zipFileName() {
  const name = linkedFolderName();
  return name ? `${name}.zip` : 'my-web-project.zip';
}

async function buildProjectZip() {
  try {
    const zip = new window.JSZip();
    for (const [path, content] of state.projectFiles) zip.file(path, content);
    const blob = await zip.generateAsync({ type: 'blob' });
    downloadBlob(blob, zipFileName());
  } catch (error) {
    console.error('ZIP 생성 실패:', error);
    alert(messages.zipFailed);
  }
}

function downloadBlob(blob, fileName) {
  const link = document.createElement('a');
  const address = URL.createObjectURL(blob);
  link.href = address;
  link.download = fileName;
  link.click();
  URL.revokeObjectURL(address);
}
