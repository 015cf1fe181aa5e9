// The console bridge: forwards the previewed page's console output, uncaught errors (named by
// their path below the virtual server, so that sub/index.html is not taken for index.html)
// and unhandled promise rejections (a failed fetch, an error thrown in an async function) to
// the app's page that holds the frame, and Ctrl/Cmd+S pressed in it (which saves the pupil's
// file, not the page). It first says that a run starts, so the console can set this run's
// entries apart from the last. It runs before, and independently of, the pupil's own
// scripts. A window of its own (a preview window) has nobody to tell: posting to itself would
// hand the messages to the pupil's own listeners, and one that logs what it receives would
// then feed itself forever. Everything goes to the app's origin only: a page elsewhere that
// frames the preview hears nothing.
//
// Put into every previewed page as `(consoleBridge)(window, link)` (services/virtual-server.js),
// `link` being { app, post, take, quietWord }: the app's origin and the message types of
// base/preview-messages.js. Whole-line comments are dropped and the rest made one line.
function consoleBridge(window, link) {
  var target = window.parent;
  var app = link.app;
  var console = window.console;
  if (target === window) return;
  target.postMessage({ type: link.post.runStart }, app);
  var originalLog = console.log;
  var originalError = console.error;
  function describe(value) {
    if (typeof value === 'object') {
      try { return JSON.stringify(value); } catch (e) { return '[Object]'; }
    }
    return String(value);
  }
  console.log = function () {
    originalLog.apply(console, arguments);
    var parts = [];
    for (var i = 0; i < arguments.length; i++) parts.push(describe(arguments[i]));
    target.postMessage({ type: link.post.consoleLog, data: parts.join(' ') }, app);
  };
  console.error = function () {
    originalError.apply(console, arguments);
    target.postMessage({ type: link.post.consoleError, data: Array.prototype.join.call(arguments, ' ') }, app);
  };
  function placeOf(address) {
    var text = String(address || '');
    var at = text.indexOf('/virtual-server/');
    return at === -1 ? text.slice(text.lastIndexOf('/') + 1) : text.slice(at + 16);
  }
  window.onerror = function (message, source, lineno, colno) {
    target.postMessage({ type: link.post.runtimeError, message: String(message), lineno: lineno, colno: colno, fileName: placeOf(source) }, app);
    return false;
  };
  window.addEventListener('unhandledrejection', function (event) {
    var reason = event.reason;
    var isError = reason instanceof Error;
    var text = isError ? reason.name + ': ' + reason.message : String(reason);
    var place = isError && reason.stack ? /([^\s()@]+):(\d+):\d+/.exec(String(reason.stack)) : null;
    var url = place ? place[1] : '';
    target.postMessage({ type: link.post.runtimeError, message: 'Uncaught (in promise) ' + text, lineno: place ? Number(place[2]) : undefined, fileName: placeOf(url) }, app);
  });
  window.addEventListener('keydown', function (event) {
    var key = String(event.key).toLowerCase();
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
    if (event.code !== 'KeyS' && key !== 's') return;
    event.preventDefault();
    target.postMessage({ type: link.post.saveShortcut }, app);
  }, true);
}
