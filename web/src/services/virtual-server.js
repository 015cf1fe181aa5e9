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
import { previewBridgeInsert } from '../base/bridge-scripts.js';
import { fromPreview, toPreview, virtualServerMessages } from '../base/preview-messages.js';
import consoleBridge from '../preview-bridges/console.js?raw';
import hotCssBridge from '../preview-bridges/hot-css.js?raw';
import pickBridge from '../preview-bridges/pick.js?raw';
import quietDialogsBridge from '../preview-bridges/quiet-dialogs.js?raw';
import { pageGlobals } from '../base/bridge-contract.js';
import { isDesktopHost } from './host.js';
import {
  isFromPreviewWindow,
  isPreviewSeparate,
  previewFolder,
  previewOrigin,
  whenPreviewPlacementKnown,
} from './preview-origin.js';

// The query word the page adds to the frame's address for a reload of its own (after the
// pupil paused typing). A frame's name would be the quieter mark, but Chromium does not hand
// a changed name attribute to the frame's document.
export const QUIET_RELOAD_WORD = 'tolami-quiet';

// The bridges, each a file of its own (see base/bridge-scripts.js), with what they are
// handed: they post only to the app's page and take orders only from it.
const previewBridges = previewBridgeInsert(
  { console: consoleBridge, hotCss: hotCssBridge, pick: pickBridge, quietDialogs: quietDialogsBridge },
  { app: window.location.origin, post: fromPreview, take: toPreview, quietWord: QUIET_RELOAD_WORD },
);

// The bridges must run before the page's own scripts, and the page must be read as written:
// no line added, its doctype first (see base/bridge-place.js).
function injectPreviewBridges(html) {
  const at = bridgeInsertOffset(html);
  return `${html.slice(0, at)}${previewBridges}${html.slice(at)}`;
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

// The one answering function: a file question (virtualServerMessages.fileQuestion) with a reply port, from the
// service worker, from the preview's relay or from askVirtualServer on behalf of the host.
async function answerVirtualFileRequest(event) {
  const message = event.data;
  if (!message || message.type !== virtualServerMessages.fileQuestion) return;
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
  const port = event.data?.type === virtualServerMessages.fileQuestion && event.ports && event.ports[0];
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
    answerVirtualFileRequest({ data: { type: virtualServerMessages.fileQuestion, filePath }, ports: [channel.port2] });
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
  if (!isFromPreviewWindow(event, relay) || event.data?.type !== virtualServerMessages.relayReady) return;
  relayPort?.close();
  const channel = new MessageChannel();
  channel.port1.onmessage = answerVirtualFileRequest;
  relayPort = channel.port1;
  relay.postMessage({ type: virtualServerMessages.relayPort }, previewOrigin(), [channel.port2]);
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

// Start-up step: in the window the host's page scheme refuses service workers, so the host
// answers the frame's requests itself and asks this page for each file through a global.
// On the browser road the service worker asks (services/service-worker.js registers it).
export function registerVirtualServer() {
  if (isDesktopHost()) window[HOST_ANSWER_GLOBAL] = answerVirtualFileForHost;
}
