// What the preview says of its size, read in the page of either road: the frame's drawn scale
// (its box against its chosen size) and the scale label, which is the real-size control.

export function previewScaleView() {
  const frame = document.getElementById('preview-frame');
  const label = document.getElementById('preview-scale-label');
  const section = document.querySelector('.preview-viewport-section');
  const drawn = frame.getBoundingClientRect().width / frame.offsetWidth;
  return {
    percent: Math.round(drawn * 100),
    label: label.classList.contains('hidden') ? null : label.textContent,
    pressed: label.getAttribute('aria-pressed'),
    scrolls: section.scrollWidth > section.clientWidth || section.scrollHeight > section.clientHeight,
  };
}
