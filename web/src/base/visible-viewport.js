// Where the page is still seen while an on-screen keyboard covers part of it: the browser's
// visual viewport against its layout viewport (pure).

// Less than this many px missing is a browser's toolbar coming and going, not a keyboard.
const LEAST_COVERED = 60;
// Pinch-zoom changes the visual viewport too; at a scale this close to 1 it is none.
const UNZOOMED = 0.01;

// `layoutHeight`: the layout viewport's height; `height`, `offsetTop`, `scale`: the visual
// viewport's (window.visualViewport). -> { height, top } of the part still seen when a
// keyboard covers the page, or null when nothing covers it or the pupil zoomed in (then the
// page keeps its layout and pans under the fingers).
export function coveredViewport({ layoutHeight, height, offsetTop, scale }) {
  if (!(layoutHeight > 0) || !(height > 0)) return null;
  if (Math.abs(scale - 1) > UNZOOMED) return null;
  if (layoutHeight - height < LEAST_COVERED) return null;
  return { height: Math.round(height), top: Math.max(0, Math.round(offsetTop)) };
}
