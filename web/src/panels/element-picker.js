// "요소 찾기": the pupil points at something in the preview and its code opens. While the
// button is pressed the frame's pick bridge reports the element under the pointer, which is
// outlined here, over the frame (nothing is drawn into the pupil's page), with its tag name;
// the next click in the frame picks it, and what that opens is handed in (bindElementPicker).
// Escape, a second press, going home or a new load of the preview ends picking. The pick
// bridge's messages reach it through the preview frame's module (panels/preview-frame.js).
import { dom } from '../base/dom.js';
import { toPreview } from '../base/preview-messages.js';
import { previewOrigin } from '../services/preview-origin.js';

let openPicked = async () => {};
let picking = false;

// The "요소 찾기" button starts and ends picking; onOpen({ page, path }) is called with the
// element picked (its document's address and its path from the document element).
export function bindElementPicker({ onOpen }) {
  openPicked = onOpen;
  dom.pickElement.addEventListener('click', togglePicking);
}

function tellFrame(type) {
  dom.previewFrame.contentWindow?.postMessage({ type }, previewOrigin());
}

function togglePicking() {
  if (picking) stopPicking();
  else startPicking();
}

function startPicking() {
  picking = true;
  dom.pickElement.setAttribute('aria-pressed', 'true');
  dom.previewFrameShell.classList.add('picking');
  tellFrame(toPreview.pickStart);
}

function stopPicking({ tell = true } = {}) {
  if (!picking) return;
  picking = false;
  dom.pickElement.setAttribute('aria-pressed', 'false');
  dom.previewFrameShell.classList.remove('picking');
  dom.pickOutline.classList.add('hidden');
  if (tell) tellFrame(toPreview.pickStop);
}

// The outline follows the element's box, scaled as the frame is drawn.
function outline(tag, box) {
  const scale = Number(getComputedStyle(dom.previewSection).getPropertyValue('--preview-scale')) || 1;
  const style = dom.pickOutline.style;
  style.left = `${box.left * scale}px`;
  style.top = `${box.top * scale}px`;
  style.width = `${box.width * scale}px`;
  style.height = `${box.height * scale}px`;
  dom.pickOutlineTag.textContent = tag;
  dom.pickOutline.classList.remove('hidden');
}

// ---- the pick bridge's messages, heard only while picking ----

export function showPickHover(tag, box) {
  if (picking) outline(String(tag), box);
}

export function takePickedElement({ page, path }) {
  if (!picking) return;
  stopPicking({ tell: false });
  openPicked({ page, path });
}

// Escape pressed in the frame, or a new page in it: the frame has stopped by itself.
export function endPickingInFrame() {
  if (picking) stopPicking({ tell: false });
}

window.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && picking) stopPicking();
});
