// The workspace under an on-screen keyboard: the page is fitted to the part of the screen the
// keyboard leaves (where the keyboard covers the page instead of shrinking it), and the line
// being edited is brought back into view whenever that part changes.
import { coveredViewport } from '../base/visible-viewport.js';
import { revealCursorLine } from './editor.js';

let pending = 0;

function fitToVisibleViewport() {
  pending = 0;
  const viewport = window.visualViewport;
  const root = document.documentElement;
  const covered = coveredViewport({
    layoutHeight: root.clientHeight,
    height: viewport.height,
    offsetTop: viewport.offsetTop,
    scale: viewport.scale,
  });
  root.classList.toggle('fit-visual-viewport', Boolean(covered));
  if (covered) {
    root.style.setProperty('--visible-height', `${covered.height}px`);
    root.style.setProperty('--visible-top', `${covered.top}px`);
  } else {
    root.style.removeProperty('--visible-height');
    root.style.removeProperty('--visible-top');
  }
  // After the new layout: the editor measures its room again and shows the cursor's line.
  requestAnimationFrame(revealCursorLine);
}

function scheduleFit() {
  if (!pending) pending = requestAnimationFrame(fitToVisibleViewport);
}

// The visual viewport changes with the keyboard (and with pinch-zoom, which fits nothing);
// the window itself with a keyboard that shrinks the page, and with a turn of the tablet.
export function prepareTouchViewport() {
  const viewport = window.visualViewport;
  if (!viewport) return;
  viewport.addEventListener('resize', scheduleFit);
  viewport.addEventListener('scroll', scheduleFit);
  window.addEventListener('resize', scheduleFit);
}
