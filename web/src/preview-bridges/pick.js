// The pick bridge ("요소 찾기"): while the app's page that holds the frame asks for it, the
// element under the pointer is described (tag and box) as the pointer moves, and the next
// click picks it instead of reaching the page's own handlers: its path from the document
// element ([tag, index among the siblings of that tag] per level, the bridges' own elements
// left out) goes to the app's page, with the address of the document. Escape stops. Nothing
// is added to the document.
//
// Put into every previewed page as `(pickBridge)(window, link)`; see console.js.
function pickBridge(window, link) {
  var target = window.parent;
  var app = link.app;
  if (target === window) return;
  var picking = false;
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (event.source !== target || event.origin !== app || !data) return;
    if (data.type === link.take.pickStart) picking = true;
    if (data.type === link.take.pickStop) picking = false;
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
    target.postMessage({ type: link.post.elementPicked, path: pathOf(event.target), page: window.location.pathname }, app);
  }
  var kinds = ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'auxclick', 'contextmenu', 'touchstart', 'touchend'];
  for (var i = 0; i < kinds.length; i++) window.addEventListener(kinds[i], swallow, true);
  window.addEventListener('mousemove', function (event) {
    if (!picking || !event.target.getBoundingClientRect) return;
    var box = event.target.getBoundingClientRect();
    target.postMessage({ type: link.post.pickHover, tag: event.target.localName, box: { left: box.left, top: box.top, width: box.width, height: box.height } }, app);
  }, true);
  window.addEventListener('keydown', function (event) {
    if (!picking || event.key !== 'Escape') return;
    picking = false;
    event.preventDefault();
    event.stopImmediatePropagation();
    target.postMessage({ type: link.post.pickCancelled }, app);
  }, true);
}
