// The quiet-dialogs bridge. While the pupil types, the preview reloads by itself after each
// pause, and a page that greets with alert() would take the keyboard after nearly every
// keystroke. In a load the app's page started that way (its address carries
// `link.quietWord`; a reload of its own keeps it) the pupil's alert, confirm and prompt are
// answered as dismissed dialogs (nothing, false, null) and told to the app's page, which
// shows them as a note and a console line. Any other load (a run the pupil started, a link
// followed, a preview window) shows the real dialogs.
//
// Put into every previewed page as `(quietDialogsBridge)(window, link)`; see console.js.
function quietDialogsBridge(window, link) {
  var target = window.parent;
  var quiet = new RegExp('[?&]' + link.quietWord + '(&|$)');
  if (target === window || !quiet.test(window.location.search)) return;
  function tell(kind, text) {
    target.postMessage({ type: link.post.quietDialog, kind: kind, text: text === undefined ? '' : String(text) }, link.app);
  }
  window.alert = function (text) { tell('alert', text); };
  window.confirm = function (text) { tell('confirm', text); return false; };
  window.prompt = function (text) { tell('prompt', text); return null; };
}
