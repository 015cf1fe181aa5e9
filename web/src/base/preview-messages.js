// Every message between the app's page and the preview, by the type it carries, grouped by
// who posts it to whom. The previewed page's bridges (src/preview-bridges/) are handed these
// names when they go into a page (services/virtual-server.js), so that both ends spell each
// type from here; the preview frame's module routes what the frame posts
// (panels/preview-frame.js).

// The previewed page's bridges -> the app's page (only the page in the preview frame is
// heard; a preview window's bridges post nothing).
export const fromPreview = Object.freeze({
  // a page of the preview starts (a load, a link followed, a reload of its own)
  runStart: 'IFRAME_RUN_START',
  // console.log and console.error: { data }
  consoleLog: 'IFRAME_CONSOLE_LOG',
  consoleError: 'IFRAME_CONSOLE_ERROR',
  // an uncaught error or an unhandled rejection: { message, lineno, colno, fileName }
  runtimeError: 'IFRAME_RUNTIME_ERROR',
  // Ctrl/Cmd+S pressed in the previewed page
  saveShortcut: 'IFRAME_SAVE_SHORTCUT',
  // a dialog answered quietly during a reload of the page's own: { kind, text }
  quietDialog: 'IFRAME_QUIET_DIALOG',
  // "요소 찾기": the element under the pointer { tag, box }, the one clicked { page, path },
  // Escape pressed in the frame
  pickHover: 'IFRAME_PICK_HOVER',
  elementPicked: 'IFRAME_ELEMENT_PICKED',
  pickCancelled: 'IFRAME_PICK_CANCELLED',
});

// The app's page -> the previewed page's bridges (sent with the preview's origin as the target).
export const toPreview = Object.freeze({
  // the text of the style sheet being edited: { css }
  updateCss: 'UPDATE_CSS',
  pickStart: 'PICK_ELEMENT_START',
  pickStop: 'PICK_ELEMENT_STOP',
});

// The virtual server's questions and the relay under the preview's own address (browser road).
export const virtualServerMessages = Object.freeze({
  // service worker (directly, or through the relay's port) -> the app's page: { filePath },
  // answered on the port it carries
  fileQuestion: 'GET_VIRTUAL_FILE',
  // relay -> the app's page: its worker runs
  relayReady: 'PREVIEW_RELAY_READY',
  // the app's page -> relay: the port for the worker's questions
  relayPort: 'PREVIEW_PORT',
});
