// The preview's bridges as they go into a page (base/bridge-place.js says where). Each file
// of src/preview-bridges/ is one function of (window, link), kept in ES5 so that it runs in
// any engine before the pupil's own scripts; here it becomes one script element that calls it
// at once with the link: { app: the app's origin, post and take: the message types of
// base/preview-messages.js, quietWord }. Its whole-line comments are dropped and the rest
// is made one line, so that the previewed page keeps its own line numbers.

// The bridges in the order they run, with the ids their script elements carry (the pick
// bridge leaves elements whose id starts with "tolami-" out of an element's path).
const bridges = [
  ['console', 'tolami-console-bridge'],
  ['hotCss', 'tolami-hot-css-bridge'],
  ['pick', 'tolami-pick-bridge'],
  ['quietDialogs', 'tolami-quiet-dialogs-bridge'],
];

function oneLine(source) {
  return source
    .replace(/^[ \t]*\/\/.*$/gm, '')
    .replace(/\s*\n\s*/g, ' ')
    .trim();
}

// -> the text of the script elements for `sources` ({ console, hotCss, pick, quietDialogs }:
// each bridge file's text), without a line break.
export function previewBridgeInsert(sources, link) {
  // "<" escaped: no text of the link can end the script element.
  const linkText = JSON.stringify(link).replace(/</g, '\\u003c');
  return bridges
    .map(([name, id]) => `<script id="${id}">(${oneLine(sources[name])})(window, ${linkText});</script>`)
    .join('');
}
