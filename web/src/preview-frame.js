// Preview frame and size controls. Placeholder bodies until the real behaviour lands.
import { dom } from './dom.js';

export function reloadPreview() {}
export function schedulePreviewUpdate() {}
export function applyPreviewSize() {
  dom.previewSizeLabel.textContent = `${dom.previewWidthRange.value} x ${dom.previewHeightRange.value}`;
}
export function setPreviewSize(_width, _height) {}
export function snapPreviewDimension(value, _minimum, _maximum) {
  return value;
}
export function applyPreviewPreset(_name) {}
export function markActivePreset(_width, _height) {}
export function startPreviewResize(_event) {}
export function openPreviewWindow() {}
// Handler of the server-toggle switch.
export function onPreviewSwitchChange() {}
