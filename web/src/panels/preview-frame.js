// Preview frame and its controls: the frame always shows the virtual server's index.html
// (or the off page), reloads after edits, applies style sheet edits in place, and is sized
// by two sliders, three presets and a drag handle. Everything the page in the frame posts
// arrives here (receivePreviewMessage) and goes to the panel it is for: the console, the
// element picker, the dialog note, or the handler handed in (bindPreviewFrame).
import { dom } from '../base/dom.js';
import { state } from '../base/state.js';
import { messages } from '../base/messages.js';
import { fromPreview, toPreview } from '../base/preview-messages.js';
import { markPreviewLoading, openFileMark, previewWasLoading } from '../services/marks.js';
import { isBroughtBackByHost, isDesktopHost } from '../services/host.js';
import { isFromPreviewWindow, previewOrigin, virtualServerUrl } from '../services/preview-origin.js';
import { QUIET_RELOAD_WORD, whenPreviewReady } from '../services/virtual-server.js';
import {
  frameLoaded,
  pageRunStarted,
  showHangNotice,
  showPreviewError,
  showPreviewLog,
  showQuietDialog,
  showRuntimeError,
  startConsoleRun,
} from './console-panel.js';
import { endPickingInFrame, showPickHover, takePickedElement } from './element-picker.js';

const UPDATE_DELAY_MS = 300;
const SIZE_STEP = 20;
const COLUMN_PADDING = 48;

// A length in px that the style sheet defines for the whole page: the preview column's
// narrowest width (--preview-column-width) and the frame shell's left and right border
// together (--preview-frame-borders).
function styleSheetPixels(name) {
  return parseFloat(getComputedStyle(document.documentElement).getPropertyValue(name)) || 0;
}

const presets = {
  mobile: { width: 360, height: 640 },
  tablet: { width: 640, height: 720 },
  web: { width: 820, height: 560 },
};

// How long a loaded preview must leave the page responsive before it counts as safe: a
// pupil's script that starts a freeze from a timer shortly after loading is caught too.
const SETTLE_MS = 3000;

const offPage = (text) =>
  '<!doctype html><html><head><meta charset="utf-8"></head>' +
  '<body style="font-family: sans-serif; text-align: center; padding-top: 50px; background-color: #f8fafc; color: #64748b;">' +
  `<h2 style="color: #ef4444;">${messages.previewOffTitle}</h2>` +
  `<p>${text}</p>` +
  '</body></html>';

let handlers = { onSaveShortcut: () => {}, onRunInBrowser: () => {} };

// The preview bar's and the size controls' own work is done here; handed in:
// onSaveShortcut(): Ctrl/Cmd+S was pressed in the previewed page; onRunInBrowser(): the
// "브라우저로 열기" button (desktop road) was pressed.
export function bindPreviewFrame({ onSaveShortcut, onRunInBrowser }) {
  handlers = { onSaveShortcut, onRunInBrowser };
  dom.serverToggle.addEventListener('change', onPreviewSwitchChange);
  dom.refreshPreview.addEventListener('click', () => reloadPreview());
  dom.openTab.addEventListener('click', () => openPreviewWindow());
  dom.openBrowser.addEventListener('click', () => handlers.onRunInBrowser());
  dom.previewWidthRange.addEventListener('input', () => applyPreviewSize());
  dom.previewHeightRange.addEventListener('input', () => applyPreviewSize());
  dom.previewPresetMobile.addEventListener('click', () => applyPreviewPreset('mobile'));
  dom.previewPresetTablet.addEventListener('click', () => applyPreviewPreset('tablet'));
  dom.previewPresetWeb.addEventListener('click', () => applyPreviewPreset('web'));
  dom.previewResizeHandle.addEventListener('pointerdown', startPreviewResize);
  dom.previewResizeHandle.addEventListener('keydown', onResizeHandleKey);
  dom.previewScaleLabel.addEventListener('click', togglePreviewRealSize);
}

// ---- what the page in the frame posts ----

// Each message type of the bridges (base/preview-messages.js) -> what it does.
const frameRoutes = new Map([
  [fromPreview.runStart, () => pageRunStarted()],
  [fromPreview.consoleLog, ({ data }) => showPreviewLog(data)],
  [fromPreview.consoleError, ({ data }) => showPreviewError(data)],
  [fromPreview.runtimeError, (message) => showRuntimeError(message)],
  [fromPreview.saveShortcut, () => handlers.onSaveShortcut()],
  [
    fromPreview.quietDialog,
    ({ kind, text }) => {
      showQuietDialog(kind, text);
      showDialogNote({ kind, text });
    },
  ],
  [fromPreview.pickHover, ({ tag, box }) => showPickHover(tag, box)],
  [fromPreview.elementPicked, ({ page, path }) => takePickedElement({ page, path })],
  [fromPreview.pickCancelled, () => endPickingInFrame()],
]);

// The page's one listener for the frame's messages. Messages from anything but the page in
// the preview frame (a preview window, a frame inside the preview, another page, the frame's
// off page) are ignored, and so are types no bridge posts.
export function receivePreviewMessage(event) {
  const message = event.data;
  if (!message || !isFromPreviewWindow(event, dom.previewFrame.contentWindow)) return;
  frameRoutes.get(message.type)?.(message);
}

// ---- loading ----

let pendingUpdate = null;
// Counts the preview's loads asked for, so that a load still waiting for the preview's
// address to be ready is dropped when another (or the off page, or going home) came since.
let loadsAsked = 0;

// Set while the pupil asked to see the frame at its real size, however narrow the column.
let realSize = false;
// Set when the preview was switched off because it froze the page; shown on the off page
// until the pupil switches the preview on again.
let offNotice = null;
// Counts frame loads, so that only the latest load can clear the loading mark.
let loadCount = 0;

// `quiet`: a reload of the page's own (after typing), whose dialogs are only told (see the
// quiet-dialogs bridge); every other load shows them.
export function reloadPreview({ quiet = false } = {}) {
  const load = ++loadsAsked;
  hideDialogNote();
  if (!state.previewEnabled) {
    markPreviewLoading(false);
    dom.previewFrame.srcdoc = offPage(offNotice ?? messages.previewOffText);
    dom.previewAddress.value = messages.previewOffAddress;
    return;
  }
  dom.previewFrame.removeAttribute('srcdoc');
  // Cleared once the page has loaded and stayed responsive; a page that freezes the window
  // (or the tab) leaves it set for the next start.
  markPreviewLoading(true);
  dom.previewAddress.value = messages.previewAddress;
  // The preview's own address answers once its relay has connected (at once elsewhere).
  whenPreviewReady().then(() => {
    if (load !== loadsAsked) return;
    // The time stamp makes every reload a new address, so the frame never reuses a cached page.
    dom.previewFrame.src = virtualServerUrl(`index.html?t=${Date.now()}${quiet ? `&${QUIET_RELOAD_WORD}` : ''}`);
    previewRunStarts();
  });
}

// Going home: the pupil's page stops (its sounds, timers and memory go with it), and no
// update waits to reload a project that is gone.
export function emptyPreview() {
  loadsAsked += 1;
  clearTimeout(pendingUpdate);
  pendingUpdate = null;
  markPreviewLoading(false);
  dom.previewFrame.removeAttribute('srcdoc');
  hideDialogNote();
  dom.previewFrame.src = 'about:blank';
}

export function schedulePreviewUpdate() {
  if (!state.previewEnabled) return;
  clearTimeout(pendingUpdate);
  pendingUpdate = setTimeout(() => {
    pendingUpdate = null;
    const file = state.currentFile;
    if (typeof file === 'string' && file.endsWith('.css')) {
      // Only a page of the preview's origin gets it (not the off page, nor a page the
      // pupil's links led the frame to elsewhere).
      dom.previewFrame.contentWindow?.postMessage(
        { type: toPreview.updateCss, css: state.projectFiles.get(file) },
        previewOrigin(),
      );
      console.log('[Hot CSS Reload] 스타일이 리로드 없이 실시간 적용되었습니다.');
    } else {
      reloadPreview({ quiet: true });
    }
  }, UPDATE_DELAY_MS);
}

// A dialog of the previewed page during a reload of the page's own: a note over the top of
// the frame that takes no click, gone on the next click anywhere or the next load.
function showDialogNote({ kind, text }) {
  const note = dom.previewDialogNote;
  note.textContent = messages.quietDialogNote(kind, text);
  note.classList.remove('hidden');
  document.addEventListener('pointerdown', hideDialogNote, { capture: true, once: true });
}

function hideDialogNote() {
  dom.previewDialogNote.classList.add('hidden');
  document.removeEventListener('pointerdown', hideDialogNote, { capture: true });
}

// This page loads the preview: a new run in the console, and a new page starts without picking.
function previewRunStarts() {
  startConsoleRun();
  endPickingInFrame();
}

// Handler of the server-toggle switch.
function onPreviewSwitchChange() {
  state.previewEnabled = dom.serverToggle.checked;
  if (state.previewEnabled) offNotice = null;
  reloadPreview();
}

function onPreviewFrameLoad() {
  frameLoaded();
  endPickingInFrame();
  loadCount += 1;
  const load = loadCount;
  if (!state.previewEnabled) return;
  setTimeout(() => {
    if (load === loadCount) markPreviewLoading(false);
  }, SETTLE_MS);
}

// The page ending on its own terms (the tab or the window closed, a reload) is no freeze: a
// frozen page runs no handler, and a page process that was ended runs none either.
function onPageHide() {
  markPreviewLoading(false);
}

// At start-up: a preview that was still loading when the page last ended (it froze the page,
// or the page's process died under it) starts switched off, with the reason in its place.
// In the window only a page the host brought back counts: the window ends its page's process
// on closing, and a mark cleared just before (onPageHide) may not have reached the disk; a
// frozen page there is ended and brought back by the host's watchdog.
export function preparePreviewFrame() {
  dom.previewFrame.addEventListener('load', onPreviewFrameLoad);
  window.addEventListener('pagehide', onPageHide);
  window.addEventListener('blur', showFrameFocus);
  window.addEventListener('focus', showFrameFocus);
  // The frame's room changes with the section and with the rows its size controls take.
  const fitter = new ResizeObserver(fitPreviewFrame);
  fitter.observe(dom.previewSection);
  fitter.observe(dom.previewSizeControls);
  if (!previewWasLoading()) return;
  markPreviewLoading(false);
  if (isDesktopHost() && !isBroughtBackByHost()) return;
  offNotice = messages.previewStoppedAfterHang;
  showHangNotice(openFileMark());
  state.previewEnabled = false;
  dom.serverToggle.checked = false;
  reloadPreview();
}

// Keys typed while the pupil's page has the focus go to that page: its shell shows the focus
// ring then. The frame itself does not match :focus in every engine while its document has
// the focus, but the page's window loses the focus to it, and its active element is the frame.
function showFrameFocus() {
  dom.previewFrameShell.classList.toggle('frame-focused', document.activeElement === dom.previewFrame);
}

// A preview window gets no hold on this page (noopener): the pupil's page in it could
// otherwise send this page elsewhere.
function openPreviewWindow() {
  if (!state.previewEnabled) {
    alert(messages.previewWindowNeedsServer);
    return;
  }
  window.open(virtualServerUrl('index.html'), '_blank', 'noopener');
}

// The header's run button when runInBrowser did nothing (a plain browser): the virtual
// server's index.html in a new window.
export function runHeaderFallback() {
  if (!state.previewEnabled) {
    alert(messages.headerRunNeedsServer);
    return;
  }
  window.open(virtualServerUrl('index.html'), '_blank', 'noopener');
  console.log('[Header Launcher] 가상 로컬 서버 새 창 실행 완료!');
}

export function applyPreviewSize() {
  const width = Number(dom.previewWidthRange.value);
  const height = Number(dom.previewHeightRange.value);
  dom.previewSection.style.setProperty('--preview-width', `${width}px`);
  dom.previewSection.style.setProperty('--preview-height', `${height}px`);
  const narrowest = styleSheetPixels('--preview-column-width');
  dom.rightPanel.style.width = `${Math.max(narrowest, width + COLUMN_PADDING)}px`;
  dom.previewSizeLabel.textContent = `${width} x ${height}`;
  markActivePreset(width, height);
  fitPreviewFrame();
}

// In a narrow window the column is narrower than the chosen size: the frame keeps that size
// (the page inside lays out for it) and is drawn scaled down to fit, as a device preview.
// In a short window the same holds for the height left between the size controls and the
// console.
function fitPreviewFrame() {
  const section = dom.previewSection;
  const style = getComputedStyle(section);
  const isSet = (name) => style.getPropertyValue(name).trim() === '1';
  // Sizes of the frame inside the shell's border: the room there is and the chosen one.
  const borders = styleSheetPixels('--preview-frame-borders');
  const room = section.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - borders;
  const frameWidth = Number(dom.previewWidthRange.value) - borders;
  // Only below the stylesheet's breakpoint, where the column is capped; above it the column
  // follows the chosen width (after its animation), so the frame is never scaled there.
  let scale = isSet('--preview-may-scale') && room > 0 && room < frameWidth ? room / frameWidth : 1;
  if (isSet('--preview-fit-height')) {
    const frameHeight = Number(dom.previewHeightRange.value) - borders;
    const roomHeight = section.clientHeight - shellOffsetTop(section) - parseFloat(style.paddingBottom) - borders;
    if (roomHeight > 0 && roomHeight < frameHeight * scale) scale = roomHeight / frameHeight;
  }
  section.style.setProperty('--preview-scale', String(realSize ? 1 : scale));
  showPreviewScale(scale);
}

// How much smaller than chosen the frame is drawn, on the button that shows it at its real
// size (pressed: drawn at 100 %); there only while the column is too small for the frame.
function showPreviewScale(scale) {
  const percent = Math.round(scale * 100);
  const control = dom.previewScaleLabel;
  control.classList.toggle('hidden', percent >= 100 && !realSize);
  control.textContent = messages.previewScale(realSize ? 100 : percent);
  control.setAttribute('aria-label', realSize ? messages.previewScaleReal : messages.previewScaleShrunk(percent));
  control.title = control.getAttribute('aria-label');
  control.setAttribute('aria-pressed', String(realSize));
}

// Handler of the real-size control.
function togglePreviewRealSize() {
  realSize = !realSize;
  fitPreviewFrame();
}

// Where the frame's shell starts inside the section's content, however far it is scrolled.
function shellOffsetTop(section) {
  const shellTop = dom.previewFrameShell.getBoundingClientRect().top;
  return shellTop - section.getBoundingClientRect().top - section.clientTop + section.scrollTop;
}

function snapPreviewDimension(value, minimum, maximum) {
  const snapped = Math.round(value / SIZE_STEP) * SIZE_STEP;
  return Math.min(maximum, Math.max(minimum, snapped));
}

function setPreviewSize(width, height) {
  const widthRange = dom.previewWidthRange;
  const heightRange = dom.previewHeightRange;
  widthRange.value = snapPreviewDimension(width, Number(widthRange.min), Number(widthRange.max));
  heightRange.value = snapPreviewDimension(height, Number(heightRange.min), Number(heightRange.max));
  applyPreviewSize();
}

function applyPreviewPreset(name) {
  const preset = presets[name];
  if (preset) setPreviewSize(preset.width, preset.height);
}

function markActivePreset(width, height) {
  const buttons = {
    mobile: dom.previewPresetMobile,
    tablet: dom.previewPresetTablet,
    web: dom.previewPresetWeb,
  };
  for (const [name, button] of Object.entries(buttons)) {
    const preset = presets[name];
    const active = preset.width === width && preset.height === height;
    button.classList.toggle('active', active);
    button.setAttribute('aria-pressed', String(active));
  }
}

// The handle's keys: each arrow moves the frame's bottom-right corner one step of the grid,
// as a drag does (right and down make it larger).
const resizeKeySteps = {
  ArrowLeft: [-SIZE_STEP, 0],
  ArrowRight: [SIZE_STEP, 0],
  ArrowUp: [0, -SIZE_STEP],
  ArrowDown: [0, SIZE_STEP],
};

function onResizeHandleKey(event) {
  const step = resizeKeySteps[event.key];
  if (!step || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  setPreviewSize(
    Number(dom.previewWidthRange.value) + step[0],
    Number(dom.previewHeightRange.value) + step[1],
  );
}

function startPreviewResize(event) {
  event.preventDefault();
  const startX = event.clientX;
  const startY = event.clientY;
  const startWidth = Number(dom.previewWidthRange.value);
  const startHeight = Number(dom.previewHeightRange.value);
  // Without capture the moves stop reaching this window as soon as the pointer crosses the
  // frame, whose document takes them.
  try {
    dom.previewResizeHandle.setPointerCapture(event.pointerId);
  } catch {
    // not an active pointer (a synthetic event): the window listeners still work
  }

  const onMove = (move) => {
    setPreviewSize(startWidth + (move.clientX - startX), startHeight + (move.clientY - startY));
  };
  const onEnd = () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onEnd);
    window.removeEventListener('pointercancel', onEnd);
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onEnd);
  window.addEventListener('pointercancel', onEnd);
}
