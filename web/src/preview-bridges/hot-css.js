// The hot CSS bridge: applies style sheet edits in place. The text of the sheet being edited
// goes into one style element after the page's own sheets, so its rules win without a
// reload. Only the app's page that holds the frame sends them.
//
// Put into every previewed page as `(hotCssBridge)(window, link)`; see console.js.
function hotCssBridge(window, link) {
  var document = window.document;
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (window.parent === window || event.source !== window.parent || event.origin !== link.app) return;
    if (!data || data.type !== link.take.updateCss) return;
    var style = document.getElementById('tolami-hot-css');
    if (!style) {
      style = document.createElement('style');
      style.id = 'tolami-hot-css';
      document.head.appendChild(style);
    }
    style.textContent = data.css;
  });
}
