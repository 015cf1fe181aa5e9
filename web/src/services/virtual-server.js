// The page's half of the virtual server: answers "which bytes are this file?" from the
// project file map, for the service worker on the browser road and for the host on the
// desktop road, which answers the frame's requests itself because its page scheme refuses
// service workers. Where the preview has an address of its own (services/preview-origin.js),
// the worker there asks through the relay document under that address, over a port this page
// hands it; the worker under the page's own address is then never answered.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { announce } from '../base/events.js';
import { pageExtension } from '../base/content-types.js';
import { missingFileNotes } from '../base/missing-files.js';
import { bridgeInsertOffset } from '../base/bridge-place.js';
import { pageGlobals } from '../base/bridge-contract.js';
import { isDesktopHost } from './host.js';
import {
  isFromPreviewWindow,
  isPreviewSeparate,
  previewFolder,
  previewOrigin,
  whenPreviewPlacementKnown,
} from './preview-origin.js';

// The folder of the page's address ("/" in the window and at a host's root, "/tolami/" for a
// page hosted there): the worker and its scope lie there.
const basePath = new URL('.', window.location.href).pathname;

// The bridges post only to the app's page and take orders only from it.
const appOrigin = JSON.stringify(window.location.origin);

// Forwards the previewed page's console output, uncaught errors (named by their path below
// the virtual server, so that sub/index.html is not taken for index.html) and unhandled promise
// rejections (a failed fetch, an error thrown in an async function) to the page that holds
// the frame, and Ctrl/Cmd+S pressed in it (which saves the pupil's file, not the page). It
// first says that a run starts, so the console can set this run's entries apart from the
// last. Kept in ES5 so it runs before, and independently of, the pupil's own scripts.
// A window of its own (a preview window) has nobody to tell: posting to itself would hand
// the messages to the pupil's own listeners, and one that logs what it receives would then
// feed itself forever. Everything goes to the app's origin only: a page elsewhere that frames
// the preview hears nothing.
const consoleBridgeSource = `(function () {
  var target = window.parent;
  var app = ${appOrigin};
  if (target === window) return;
  target.postMessage({ type: 'IFRAME_RUN_START' }, app);
  var originalLog = console.log;
  var originalError = console.error;
  function describe(value) {
    if (typeof value === 'object') {
      try { return JSON.stringify(value); } catch (e) { return '[Object]'; }
    }
    return String(value);
  }
  console.log = function () {
    originalLog.apply(console, arguments);
    var parts = [];
    for (var i = 0; i < arguments.length; i++) parts.push(describe(arguments[i]));
    target.postMessage({ type: 'IFRAME_CONSOLE_LOG', data: parts.join(' ') }, app);
  };
  console.error = function () {
    originalError.apply(console, arguments);
    target.postMessage({ type: 'IFRAME_CONSOLE_ERROR', data: Array.prototype.join.call(arguments, ' ') }, app);
  };
  function placeOf(address) {
    var text = String(address || '');
    var at = text.indexOf('/virtual-server/');
    return at === -1 ? text.slice(text.lastIndexOf('/') + 1) : text.slice(at + 16);
  }
  window.onerror = function (message, source, lineno, colno) {
    target.postMessage({ type: 'IFRAME_RUNTIME_ERROR', message: String(message), lineno: lineno, colno: colno, fileName: placeOf(source) }, app);
    return false;
  };
  window.addEventListener('unhandledrejection', function (event) {
    var reason = event.reason;
    var isError = reason instanceof Error;
    var text = isError ? reason.name + ': ' + reason.message : String(reason);
    var place = isError && reason.stack ? /([^\\s()@]+):(\\d+):\\d+/.exec(String(reason.stack)) : null;
    var url = place ? place[1] : '';
    target.postMessage({ type: 'IFRAME_RUNTIME_ERROR', message: 'Uncaught (in promise) ' + text, lineno: place ? Number(place[2]) : undefined, fileName: placeOf(url) }, app);
  });
  window.addEventListener('keydown', function (event) {
    var key = String(event.key).toLowerCase();
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
    if (event.code !== 'KeyS' && key !== 's') return;
    event.preventDefault();
    target.postMessage({ type: 'IFRAME_SAVE_SHORTCUT' }, app);
  }, true);
})();`;

// Applies style sheet edits in place: the text of the sheet being edited goes into one style
// element after the page's own sheets, so its rules win without a reload. Only the app's page
// that holds the frame sends them.
const hotCssBridgeSource = `(function () {
  var app = ${appOrigin};
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (window.parent === window || event.source !== window.parent || event.origin !== app) return;
    if (!data || data.type !== 'UPDATE_CSS') return;
    var style = document.getElementById('tolami-hot-css');
    if (!style) {
      style = document.createElement('style');
      style.id = 'tolami-hot-css';
      document.head.appendChild(style);
    }
    style.textContent = data.css;
  });
})();`;

// "요소 찾기": while the page that holds the frame asks for it, the element under the pointer
// is described (tag and box) as the pointer moves, and the next click picks it instead of
// reaching the page's own handlers: its path from the document element ([tag, index among
// the siblings of that tag] per level, this bridge's own elements left out) goes to the
// page, with the address of the document. Escape stops. Nothing is added to the document.
const pickBridgeSource = `(function () {
  var target = window.parent;
  var app = ${appOrigin};
  if (target === window) return;
  var picking = false;
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (event.source !== target || event.origin !== app || !data) return;
    if (data.type === 'PICK_ELEMENT_START') picking = true;
    if (data.type === 'PICK_ELEMENT_STOP') picking = false;
  });
  function ours(element) {
    return element.id && element.id.indexOf('tolami-') === 0;
  }
  function pathOf(element) {
    var steps = [];
    for (var node = element; node && node.nodeType === 1; node = node.parentElement) {
      var index = 0;
      for (var sibling = node.previousElementSibling; sibling; sibling = sibling.previousElementSibling) {
        if (sibling.localName === node.localName && !ours(sibling)) index += 1;
      }
      steps.unshift([node.localName, index]);
    }
    return steps;
  }
  function swallow(event) {
    if (!picking) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type !== 'click') return;
    picking = false;
    target.postMessage({ type: 'IFRAME_ELEMENT_PICKED', path: pathOf(event.target), page: location.pathname }, app);
  }
  var kinds = ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'auxclick', 'contextmenu', 'touchstart', 'touchend'];
  for (var i = 0; i < kinds.length; i++) window.addEventListener(kinds[i], swallow, true);
  window.addEventListener('mousemove', function (event) {
    if (!picking || !event.target.getBoundingClientRect) return;
    var box = event.target.getBoundingClientRect();
    target.postMessage({ type: 'IFRAME_PICK_HOVER', tag: event.target.localName, box: { left: box.left, top: box.top, width: box.width, height: box.height } }, app);
  }, true);
  window.addEventListener('keydown', function (event) {
    if (!picking || event.key !== 'Escape') return;
    picking = false;
    event.preventDefault();
    event.stopImmediatePropagation();
    target.postMessage({ type: 'IFRAME_PICK_CANCELLED' }, app);
  }, true);
})();`;

// The query word the page adds to the frame's address for a reload of its own (after the
// pupil paused typing). A frame's name would be the quieter mark, but Chromium does not hand
// a changed name attribute to the frame's document.
export const QUIET_RELOAD_WORD = 'tolami-quiet';

// While the pupil types, the preview reloads by itself after each pause, and a page that
// greets with alert() would take the keyboard after nearly every keystroke. In a load the
// page started that way (its address carries QUIET_RELOAD_WORD; a reload of its own keeps
// it) the pupil's alert, confirm and prompt are answered as dismissed dialogs (nothing,
// false, null) and told to the page as IFRAME_QUIET_DIALOG, which shows them as a note and a
// console line. Any other load (a run the pupil started, a link followed, a preview window)
// shows the real dialogs.
const quietDialogsBridgeSource = `(function () {
  var target = window.parent;
  var app = ${appOrigin};
  if (target === window || !/[?&]${QUIET_RELOAD_WORD}(&|$)/.test(location.search)) return;
  function tell(kind, text) {
    target.postMessage({ type: 'IFRAME_QUIET_DIALOG', kind: kind, text: text === undefined ? '' : String(text) }, app);
  }
  window.alert = function (text) { tell('alert', text); };
  window.confirm = function (text) { tell('confirm', text); return false; };
  window.prompt = function (text) { tell('prompt', text); return null; };
})();`;

// One line, so the previewed page's own line numbers (in its error reports) stay as written.
const oneLine = (source) => source.replace(/\n\s*/g, ' ');

const previewBridgeInsert =
  `<script id="tolami-console-bridge">${oneLine(consoleBridgeSource)}</script>` +
  `<script id="tolami-hot-css-bridge">${oneLine(hotCssBridgeSource)}</script>` +
  `<script id="tolami-pick-bridge">${oneLine(pickBridgeSource)}</script>` +
  `<script id="tolami-quiet-dialogs-bridge">${oneLine(quietDialogsBridgeSource)}</script>`;

// The bridges must run before the page's own scripts, and the page must be read as written:
// no line added, its doctype first (see base/bridge-place.js).
function injectPreviewBridges(html) {
  const at = bridgeInsertOffset(html);
  return `${html.slice(0, at)}${previewBridgeInsert}${html.slice(at)}`;
}

// The last guarded text of each path, so reloading an unchanged page parses nothing again.
const guardedTexts = new Map();

// The loop guard carries a JavaScript parser, most of the page's code, and the page needs it
// only once a preview runs: it comes in a chunk of its own, fetched after start-up
// (loadLoopGuard) or by the first answer that guards a script. A failed fetch is tried again
// by the next answer.
let loopGuardModule = null;

export function loadLoopGuard() {
  loopGuardModule ??= import('../base/loop-guard.js').catch((error) => {
    loopGuardModule = null;
    throw error;
  });
  return loopGuardModule;
}

// The pupil's scripts as the preview runs them: every loop guarded (see base/loop-guard.js).
// Only this answer carries the guards; saving, backups and the ZIP use the pupil's own text.
// A .js file may be loaded as a classic script or as a module; a .mjs file is a module.
const loopGuards = {
  js: (guard, source) => guard.guardLoops(source, 'either'),
  mjs: (guard, source) => guard.guardLoops(source, 'module'),
  html: (guard, source) => guard.guardHtmlLoops(source),
  htm: (guard, source) => guard.guardHtmlLoops(source),
};

async function withLoopGuards(filePath, text) {
  const guard = loopGuards[pageExtension(filePath)];
  if (!guard) return text;
  const known = guardedTexts.get(filePath);
  if (known && known.source === text) return known.guarded;
  const guarded = guard(await loadLoopGuard(), text);
  guardedTexts.set(filePath, { source: text, guarded });
  return guarded;
}

// .html and .htm pages, in any letter case, get the bridges.
const isPage = (filePath) => ['html', 'htm'].includes(pageExtension(filePath));

async function previewText(filePath, entry) {
  if (typeof entry !== 'string') return entry;
  const guarded = await withLoopGuards(filePath, entry);
  return isPage(filePath) ? injectPreviewBridges(guarded) : guarded;
}

// Files the preview asked for and the project does not hold are named in the console.
const noteAnswer = missingFileNotes();

function noticeAnswer(filePath, reply) {
  const missing = noteAnswer(filePath, reply.status, state.projectFiles);
  if (missing) announce('preview-file-missing', missing);
}

async function virtualFileReply(filePath) {
  try {
    if (!state.projectFiles.has(filePath)) {
      return { status: 404, error: messages.virtualFileMissing(filePath) };
    }
    return { status: 200, data: await previewText(filePath, state.projectFiles.get(filePath)) };
  } catch (error) {
    return { status: 500, error: error && error.message ? error.message : String(error) };
  }
}

// The one answering function: a "GET_VIRTUAL_FILE" question with a reply port, from the
// service worker, from the preview's relay or from askVirtualServer on behalf of the host.
async function answerVirtualFileRequest(event) {
  const message = event.data;
  if (!message || message.type !== 'GET_VIRTUAL_FILE') return;
  const port = event.ports && event.ports[0];
  if (!port) return;
  const reply = await virtualFileReply(String(message.filePath));
  port.postMessage(reply);
  // After the answer is on its way: the console never holds up or changes an answer.
  noticeAnswer(message.filePath, reply);
}

// The listener for the worker under the page's own address. Where the preview has an address
// of its own, a project's page must never run under this one (it would reach the app's
// storage and cache): the worker gets a refusal instead of the file.
export async function answerOwnWorker(event) {
  await whenPreviewPlacementKnown();
  if (!isPreviewSeparate()) {
    await answerVirtualFileRequest(event);
    return;
  }
  const port = event.data?.type === 'GET_VIRTUAL_FILE' && event.ports && event.ports[0];
  if (port) port.postMessage({ status: 403, error: messages.previewOnItsOwnAddress });
}

// Puts the worker's question to this page through the same listener.
function askVirtualServer(filePath) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => {
      channel.port1.close();
      resolve(event.data);
    };
    answerVirtualFileRequest({ data: { type: 'GET_VIRTUAL_FILE', filePath }, ports: [channel.port2] });
  });
}

function blobToBase64(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(',') + 1));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

// The host's question for one file. Its call into the page carries strings only, so
// a Blob travels as base64 and text as itself.
async function answerVirtualFileForHost(filePath) {
  const reply = await askVirtualServer(filePath);
  if (reply.status !== 200) return { status: reply.status, error: reply.error };
  if (reply.data instanceof Blob) return { status: 200, base64: await blobToBase64(reply.data) };
  return { status: 200, text: reply.data == null ? '' : String(reply.data) };
}

// The global through which the host asks (see native/src/shell/app_scheme.cpp).
const HOST_ANSWER_GLOBAL = pageGlobals.answerVirtualFile;

// ---- the preview's own address (browser road) ----

// How long the preview waits for the relay before it loads anyway (and shows the browser's
// own error when the address cannot be reached).
const RELAY_WAIT_MS = 10000;

let relayPort = null;
let markPreviewReady;
const previewReady = new Promise((resolve) => {
  markPreviewReady = resolve;
});

// Resolves when a preview may load: at once where the preview shares the page's origin or
// the host answers it; where it has an address of its own, once its relay has connected (or
// given up on: connectPreviewRelay).
export function whenPreviewReady() {
  return previewReady;
}

// The relay says it is ready (its worker runs) each time its document loads: it gets a new
// port, on which only questions for files are answered.
function onRelayMessage(event) {
  const relay = dom.previewRelay.contentWindow;
  if (!isFromPreviewWindow(event, relay) || event.data?.type !== 'PREVIEW_RELAY_READY') return;
  relayPort?.close();
  const channel = new MessageChannel();
  channel.port1.onmessage = answerVirtualFileRequest;
  relayPort = channel.port1;
  relay.postMessage({ type: 'PREVIEW_PORT' }, previewOrigin(), [channel.port2]);
  performance.mark('preview-address-ready');
  markPreviewReady(true);
}

// Start-up step, not awaited: loads the relay document under the preview's address ->
// whether it connected in time.
export async function connectPreviewRelay() {
  await whenPreviewPlacementKnown();
  if (!isPreviewSeparate() || isDesktopHost()) {
    markPreviewReady(true);
    return true;
  }
  window.addEventListener('message', onRelayMessage);
  dom.previewRelay.src = `${previewFolder()}preview-relay.html`;
  setTimeout(() => markPreviewReady(false), RELAY_WAIT_MS);
  return previewReady;
}

export async function registerVirtualServer() {
  // The host's page scheme refuses service workers; the host answers the frame's
  // requests itself and asks this page for each file.
  if (isDesktopHost()) {
    window[HOST_ANSWER_GLOBAL] = answerVirtualFileForHost;
    return;
  }
  if (!('serviceWorker' in navigator)) return;
  try {
    const registration = await navigator.serviceWorker.register(`${basePath}sw.js`, { scope: basePath });
    console.log('가상 로컬 서버(Service Worker)가 등록되었습니다. scope:', registration.scope);
    await untilControlled(registration);
  } catch (error) {
    console.error('Service Worker 등록 실패:', error);
  }
}

// A first version that could not fetch all its files (the network went away during the
// first visit) never takes control: start-up then goes on without it, and the next start
// installs it again.
function untilControlled(registration) {
  const container = navigator.serviceWorker;
  return new Promise((resolve, reject) => {
    const onChange = () => {
      container.removeEventListener('controllerchange', onChange);
      resolve();
    };
    container.addEventListener('controllerchange', onChange);
    if (container.controller) {
      onChange();
      return;
    }
    const worker = registration.installing ?? registration.waiting;
    worker?.addEventListener('statechange', () => {
      if (worker.state !== 'redundant' || container.controller) return;
      container.removeEventListener('controllerchange', onChange);
      reject(new Error('the service worker could not install'));
    });
  });
}
