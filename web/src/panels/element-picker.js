// "요소 찾기": the pupil points at something in the preview and its code opens. While the
// button is pressed the frame's pick bridge reports the element under the pointer, which is
// outlined here, over the frame (nothing is drawn into the pupil's page), with its tag name;
// the next click in the frame picks it, and what that opens is handed in (bindElementPicker).
// Escape, a second press, going home or a new load of the preview ends picking.
import { dom } from '../base/dom.js';
import { listen } from '../base/events.js';
import { isFromPreviewWindow, previewOrigin } from '../services/preview-origin.js';

let openPicked = async () => {};
let picking = false;

export function bindElementPicker({ open }) {
  openPicked = open;
}

function tellFrame(type) {
  dom.previewFrame.contentWindow?.postMessage({ type }, previewOrigin());
}

export function togglePicking() {
  if (picking) stopPicking();
  else startPicking();
}

function startPicking() {
  picking = true;
  dom.pickElement.setAttribute('aria-pressed', 'true');
  dom.previewFrameShell.classList.add('picking');
  tellFrame('PICK_ELEMENT_START');
}

function stopPicking({ tell = true } = {}) {
  if (!picking) return;
  picking = false;
  dom.pickElement.setAttribute('aria-pressed', 'false');
  dom.previewFrameShell.classList.remove('picking');
  dom.pickOutline.classList.add('hidden');
  if (tell) tellFrame('PICK_ELEMENT_STOP');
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

// Messages of the frame's pick bridge; anything else is left to the other listeners.
export function receivePickerMessage(event) {
  const message = event.data;
  if (!message || !isFromPreviewWindow(event, dom.previewFrame.contentWindow) || !picking) return;
  switch (message.type) {
    case 'IFRAME_PICK_HOVER':
      outline(String(message.tag), message.box);
      break;
    case 'IFRAME_ELEMENT_PICKED':
      stopPicking({ tell: false });
      openPicked({ page: message.page, path: message.path });
      break;
    case 'IFRAME_PICK_CANCELLED':
      stopPicking({ tell: false });
      break;
    default:
  }
}

window.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && picking) stopPicking();
});

// A new page in the frame starts without picking.
listen('preview-run-start', () => stopPicking({ tell: false }));
listen('preview-loaded', () => stopPicking({ tell: false }));
