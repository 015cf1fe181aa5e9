// The code editor column: the one editor instance with a model per file, the mistakes of an
// HTML file marked in its text, the viewer for images and media, the tab name, and the tab
// bar's buttons. What an edit, Ctrl+S and the buttons other than undo and redo do is handed
// in by the caller (bindEditor, showTextFile).

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { listen } from '../base/events.js';
import { pageExtension } from '../base/content-types.js';
import { imageMimeType, isImageFile, isMediaFile } from '../base/file-rules.js';
import { isCheckedFile } from '../base/project-checks.js';
import { fileFindings } from '../services/file-findings.js';
import { editorFilesKept } from '../services/editor-files.js';

// The editor component is shipped with the page and served beside it (at a host's root or
// in a folder such as /tolami/), so it loads without internet, on the browser road and the
// desktop road alike. The build puts the installed version into the path (__MONACO_PATH__,
// from web/vendor-paths.js).
const pageFolder = new URL('.', window.location.href).href.replace(/\/$/, '');
const editorBasePath = `${pageFolder}${__MONACO_PATH__}`;

const editorOptions = {
  value: '',
  language: 'html',
  theme: 'vs-dark',
  fontSize: 16,
  minimap: { enabled: false },
  automaticLayout: true,
  wordWrap: 'on',
  lineNumbersMinChars: 3,
  folding: true,
  tabSize: 2,
  scrollbar: { verticalScrollbarSize: 10, horizontalScrollbarSize: 10 },
  // Replaced with the file's name as each file is shown (showInEditor).
  ariaLabel: messages.editorLabel(messages.noFile),
  // A blinking cursor is motion too.
  cursorBlinking: window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 'solid' : 'blink',
  // The mistakes of a page are marked while editing is still locked, too (by default the
  // editor draws marks only where it can be edited).
  renderValidationDecorations: 'on',
};

const modelLanguages = new Map([
  ['css', 'css'],
  ['js', 'javascript'],
  ['json', 'json'],
]);

let handlers = { onSave: () => {} };

// Undo and redo work here; handed in: onSave() (Ctrl/Cmd+S in the editor and "저장"),
// onSaveAll() ("모두 저장"), onToggleEdit() ("코드 수정"), onOpenHistory() ("기록").
export function bindEditor({ onSave, onSaveAll, onToggleEdit, onOpenHistory }) {
  handlers = { onSave };
  dom.saveFile.addEventListener('click', () => onSave());
  dom.saveAll.addEventListener('click', () => onSaveAll());
  dom.toggleEdit.addEventListener('click', () => onToggleEdit());
  dom.fileHistory.addEventListener('click', () => onOpenHistory());
  dom.editorUndo.addEventListener('click', () => runEditorAction('undo'));
  dom.editorRedo.addEventListener('click', () => runEditorAction('redo'));
}

let codeEditor = null;
const editorModels = new Map();
let editorLoading = null;
// The editor being made ahead of the first file (preloadEditor), or null.
let preloading = null;
// Set while showInEditor puts the folder's text into an existing model: that is not an edit.
let replacingModelText = false;
// Object address of the Blob the viewer shows, released when the viewer changes.
let viewerObjectUrl = null;

// ---- loading ----

function loaderAlreadyPresent() {
  return typeof window.require === 'function' && typeof window.require.config === 'function';
}

// The editor's own menus, find box and hovers speak Korean like the rest of the page: the
// loader then takes the Korean language file shipped beside the editor (editor.main.nls.ko.js).
function requireEditorMain(resolve, reject) {
  window.require.config({
    paths: { vs: editorBasePath },
    'vs/nls': { availableLanguages: { '*': 'ko' } },
  });
  window.require(
    ['vs/editor/editor.main'],
    () => resolve(window.monaco),
    (error) => reject(new Error(`Monaco Editor 로딩 실패: ${error?.message ?? error}`)),
  );
}

function loadEditorLibrary() {
  return new Promise((resolve, reject) => {
    if (window.monaco) {
      resolve(window.monaco);
      return;
    }
    // A retry after the main module failed finds the loader already in place.
    if (loaderAlreadyPresent()) {
      requireEditorMain(resolve, reject);
      return;
    }
    const script = document.createElement('script');
    script.src = `${editorBasePath}/loader.js`;
    script.addEventListener('load', () => requireEditorMain(resolve, reject));
    script.addEventListener('error', () => {
      script.remove();
      reject(new Error('Monaco loader script 로드 실패'));
    });
    document.body.append(script);
  });
}

function createEditor(host, overrides = {}, onSave = null) {
  const monaco = window.monaco;
  if (!monaco) {
    console.error('Monaco가 로드되지 않았습니다.');
    return null;
  }
  const editor = monaco.editor.create(host, { ...editorOptions, ...overrides });
  if (onSave) {
    editor.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyCode.KeyS, () => onSave());
  }
  return editor;
}

// The library and the editor made in the editor column; rejects when the library fails.
async function startEditor() {
  await loadEditorLibrary();
  // Style sheets are checked by the page itself, in Korean (base/css-checks.js): the CSS
  // service's own English diagnostics would say the same things again.
  const css = window.monaco?.languages.css;
  if (css && css.cssDefaults.options.validate !== false) css.cssDefaults.setOptions({ ...css.cssDefaults.options, validate: false });
  // The JavaScript service's diagnostics are TypeScript's English texts ("Cannot find name",
  // "')' expected."): the page marks scripts' syntax mistakes itself, in Korean
  // (base/js-checks.js), and a misspelled name is explained in the console when it runs.
  const typescript = window.monaco?.languages.typescript;
  const diagnostics = typescript?.javascriptDefaults.getDiagnosticsOptions();
  if (diagnostics && !(diagnostics.noSemanticValidation && diagnostics.noSyntaxValidation && diagnostics.noSuggestionDiagnostics)) {
    typescript.javascriptDefaults.setDiagnosticsOptions({ ...diagnostics, noSemanticValidation: true, noSyntaxValidation: true, noSuggestionDiagnostics: true });
  }
  if (!codeEditor) {
    codeEditor = createEditor(dom.monacoContainer, {}, () => handlers.onSave());
    codeEditor?.onDidAttemptReadOnlyEdit(showLockedHint);
  }
}

// The first caller gets a promise that always settles (a failure is reported here);
// callers that arrive while the load runs share its promise and see its failure. A preload
// still running is waited for; one that failed is tried again here.
function ensureEditor() {
  if (editorLoading) return editorLoading;
  const task = (async () => {
    // After a preload that made the editor this finds it made; after one that failed it
    // loads again, and a second failure is reported.
    await preloading?.catch(() => {});
    await startEditor();
  })();
  editorLoading = task;
  return task.catch(async (error) => {
    editorLoading = null;
    console.error('Monaco Editor 로드 오류:', error);
    // On a first visit the editor's files may not all be kept yet when the network goes:
    // reloading would not help then, the network would.
    alert((await editorFilesKept()) ? messages.editorStartFailed : messages.editorFilesMissing);
  });
}

// Loads the editor's code and makes the editor (about a second of the page's time) while
// the pupil is still in the folder chooser, so that the first file shows together with the
// list. A failure says nothing: showing the first file loads again and reports it.
export function preloadEditor() {
  if (editorLoading || preloading || codeEditor) return;
  const task = startEditor();
  preloading = task;
  task.catch(() => {
    if (preloading === task) preloading = null;
  });
}

// ---- the mistakes in an HTML or CSS file ----

// The same findings as the console's (base/project-checks.js), as squiggles whose hover says
// the Korean message. Monaco's own HTML service finds no mistakes (its worker has no
// validation) and its CSS checks are switched off (ensureEditor), so these are the only
// marks and nothing is said twice, or in English.
const MARKER_OWNER = 'tolami-html';
// After the last keystroke: quick enough to follow the typing, late enough not to flash a
// mark on every half-typed tag.
const MARK_DELAY_MS = 300;
const markTimers = new Map();


function markMistakes(model, path) {
  const monaco = window.monaco;
  if (!monaco || model.isDisposed()) return;
  const findings = fileFindings(path, model.getValue());
  monaco.editor.setModelMarkers(
    model,
    MARKER_OWNER,
    findings.map((finding) => ({
      severity: monaco.MarkerSeverity.Warning,
      message: finding.message,
      startLineNumber: finding.line,
      startColumn: finding.column,
      endLineNumber: finding.endLine,
      endColumn: finding.endColumn,
    })),
  );
}

// A script's syntax mistake (a .js file's, or an inline script's in a page), from the parser
// the preview's loop guard loads too, in a chunk of its own.
const SCRIPT_MARKER_OWNER = 'tolami-js';
const hasScripts = (path) => ['js', 'mjs', 'html', 'htm'].includes(pageExtension(path));
let scriptChecks = null;

async function markScriptMistakes(model, path) {
  const monaco = window.monaco;
  if (!monaco || model.isDisposed() || !hasScripts(path)) return;
  const version = model.getVersionId();
  let checks;
  try {
    scriptChecks ??= import('../base/js-checks.js');
    checks = await scriptChecks;
  } catch {
    scriptChecks = null;
    return;
  }
  if (model.isDisposed() || model.getVersionId() !== version) return;
  monaco.editor.setModelMarkers(
    model,
    SCRIPT_MARKER_OWNER,
    checks.checkScripts(path, model.getValue()).map((finding) => ({
      severity: monaco.MarkerSeverity.Error,
      message: finding.message,
      startLineNumber: finding.line,
      startColumn: finding.column,
      endLineNumber: finding.endLine,
      endColumn: finding.endColumn,
    })),
  );
}

function scheduleMistakeMarks(model, path) {
  clearTimeout(markTimers.get(path));
  markTimers.set(
    path,
    setTimeout(() => {
      markTimers.delete(path);
      if (isCheckedFile(path)) markMistakes(model, path);
      markScriptMistakes(model, path);
    }, MARK_DELAY_MS),
  );
}

// A file made, renamed or deleted can make a link right or wrong: the open pages are marked
// again.
listen('files-loaded', () => {
  for (const [path, model] of editorModels) if (isCheckedFile(path)) markMistakes(model, path);
});

// ---- models ----

function modelLanguage(path) {
  return modelLanguages.get(pageExtension(path)) ?? 'html';
}

function showInEditor(path, text, onChange) {
  const monaco = window.monaco;
  if (!codeEditor || !monaco) return;
  let model = editorModels.get(path);
  if (model) {
    if (model.getValue() !== text) {
      replacingModelText = true;
      try {
        model.setValue(text);
      } finally {
        replacingModelText = false;
      }
    }
  } else {
    model = monaco.editor.createModel(text, modelLanguage(path), monaco.Uri.file(path));
    editorModels.set(path, model);
    const changedModel = model;
    model.onDidChangeContent(() => {
      if (isCheckedFile(path) || hasScripts(path)) scheduleMistakeMarks(changedModel, path);
      if (onChange && !replacingModelText) onChange(changedModel.getValue());
    });
  }
  // Opening marks at once: other files may have come or gone since the last marks.
  if (isCheckedFile(path)) markMistakes(model, path);
  markScriptMistakes(model, path);
  codeEditor.setModel(model);
  // Screen readers name the editor by this: which file it holds and how to leave it.
  codeEditor.updateOptions({ ariaLabel: messages.editorLabel(path) });
  codeEditor.focus();
}

export function disposeEditorModels() {
  // Detach first so the editor never shows a disposed model.
  codeEditor?.setModel(null);
  for (const timer of markTimers.values()) clearTimeout(timer);
  markTimers.clear();
  for (const model of editorModels.values()) model.dispose();
  editorModels.clear();
}

// Ends the workers of the language services (the editor makes a worker again when a file
// needs one). Setting a service's options restarts its worker, and setting them to what they
// are is the public way to ask for that. The JavaScript service, a TypeScript worker of over
// 100 MB, otherwise stays for as long as the page; the others end after two idle minutes.
export function stopLanguageWorkers() {
  const languages = window.monaco?.languages;
  if (!languages) return;
  const { typescript, html, css, json } = languages;
  typescript?.javascriptDefaults.setDiagnosticsOptions(typescript.javascriptDefaults.getDiagnosticsOptions());
  html?.htmlDefaults.setOptions(html.htmlDefaults.options);
  css?.cssDefaults.setOptions(css.cssDefaults.options);
  json?.jsonDefaults.setDiagnosticsOptions(json.jsonDefaults.diagnosticsOptions);
}

// The room changed under the editor while the pupil types (an on-screen keyboard came or went,
// the tablet turned): it measures its room again and keeps the cursor's line in view.
export function revealCursorLine() {
  if (!codeEditor?.hasTextFocus()) return;
  codeEditor.layout();
  const position = codeEditor.getPosition();
  if (position) codeEditor.revealPositionInCenterIfOutsideViewport(position);
}

export function setEditorReadOnly(flag) {
  codeEditor?.updateOptions({ readOnly: flag });
  if (!flag) hideLockedHint();
}

// Typing into the locked editor says why nothing happens, on a line at the foot of the text
// area. The editor's own message would sit above the cursor, over the toolbar's buttons (the
// 코드 수정 the line names among them) when the cursor is on the first lines; this line covers
// no control and takes no click (styles.css), and the next click anywhere removes it.
function showLockedHint() {
  const hint = dom.editorLockedHint;
  if (!hint.classList.contains('hidden')) return;
  hint.textContent = messages.typingWhileLocked;
  hint.classList.remove('hidden');
  document.addEventListener('pointerdown', hideLockedHint, { capture: true, once: true });
}

function hideLockedHint() {
  dom.editorLockedHint.classList.add('hidden');
  document.removeEventListener('pointerdown', hideLockedHint, { capture: true });
}

function runEditorAction(action) {
  const path = state.currentFile;
  if (!path || isImageFile(path) || isMediaFile(path)) {
    alert(messages.codeFileOnly);
    return;
  }
  if (!state.editingEnabled) {
    alert(messages.unlockFirst);
    return;
  }
  if (!codeEditor) return;
  codeEditor.trigger('tolami-school', action, null);
  codeEditor.focus();
}

// ---- opening ----

function releaseViewerObjectUrl() {
  if (viewerObjectUrl) URL.revokeObjectURL(viewerObjectUrl);
  viewerObjectUrl = null;
}

function showViewer(path, mediaElement) {
  const viewer = document.createElement('div');
  viewer.className = 'image-viewer';
  const title = document.createElement('p');
  title.className = 'image-viewer-title';
  title.textContent = path;
  viewer.append(title);
  if (mediaElement) viewer.append(mediaElement);
  dom.imagePreviewContainer.replaceChildren(viewer);
  dom.editorContainer.classList.add('hidden');
  dom.imagePreviewContainer.classList.remove('hidden');
}

// The viewer shows the bytes the page holds (an image held as text, such as an SVG file, too)
// from an address of this page's own: the preview's address may answer only the preview.
function entrySource(path, entry) {
  const bytes = entry instanceof Blob ? entry : new Blob([entry ?? ''], { type: imageMimeType(path) });
  viewerObjectUrl = URL.createObjectURL(bytes);
  return viewerObjectUrl;
}

export function showImageFile(path) {
  releaseViewerObjectUrl();
  const image = document.createElement('img');
  image.src = entrySource(path, state.projectFiles.get(path));
  image.alt = path;
  showViewer(path, image);
}

// Sounds, videos and fonts are held as their bytes; shown as text in the editor, a
// keystroke would replace those bytes in memory with text.
export function showMediaFile(path) {
  releaseViewerObjectUrl();
  const entry = state.projectFiles.get(path);
  const kind = (entry instanceof Blob ? entry.type : '').split('/')[0];
  let player = null;
  if (kind === 'audio' || kind === 'video') {
    player = document.createElement(kind);
    player.controls = true;
    player.src = entrySource(path, entry);
  }
  showViewer(path, player);
}

// Shows the file's text in the editor; `onEdit(text)` is called for every change the pupil
// makes (not for text put in by this function).
export async function showTextFile(path, onEdit) {
  await ensureEditor();
  dom.editorContainer.classList.remove('hidden');
  dom.imagePreviewContainer.classList.add('hidden');
  const entry = state.projectFiles.get(path);
  showInEditor(path, typeof entry === 'string' ? entry : '', onEdit);
  setEditorReadOnly(!state.editingEnabled);
  dom.monacoContainer.classList.toggle('read-only-mask', !state.editingEnabled);
}

// Puts the cursor on a line (and column, when known) of the file shown, in view, and gives
// the editor the keyboard.
export function revealPosition(line, column = 1) {
  if (!codeEditor) return;
  const position = { lineNumber: line, column: column || 1 };
  codeEditor.setPosition(position);
  codeEditor.revealPositionInCenter(position);
  codeEditor.focus();
}

// Selects [start, end) of the file shown (offsets in its text), in view, and gives the editor
// the keyboard.
export function selectOffsets(start, end) {
  const model = codeEditor?.getModel();
  if (!model) return;
  const from = model.getPositionAt(start);
  const to = model.getPositionAt(end);
  codeEditor.setSelection({ startLineNumber: from.lineNumber, startColumn: from.column, endLineNumber: to.lineNumber, endColumn: to.column });
  codeEditor.revealRangeInCenter({ startLineNumber: from.lineNumber, startColumn: from.column, endLineNumber: to.lineNumber, endColumn: to.column });
  codeEditor.focus();
}

// The editor with no file: an empty text under the "no file" name that nothing reads back.
export async function showNoFile() {
  dom.activeTabName.textContent = messages.noFile;
  dom.activeTabName.removeAttribute('title');
  dom.editorContainer.classList.remove('hidden');
  dom.imagePreviewContainer.classList.add('hidden');
  await ensureEditor();
  showInEditor(messages.noFile, '', null);
}

export function showTabName(path) {
  dom.activeTabName.textContent = path;
  dom.activeTabName.title = path;
}

// Replaces the whole text of the file shown as one edit of the pupil's: it is reported as
// an edit like typing, and Ctrl+Z takes it back.
export function replaceShownText(text) {
  const model = codeEditor?.getModel();
  if (!model || model.getValue() === text) return;
  codeEditor.pushUndoStop();
  codeEditor.executeEdits('tolami-history', [{ range: model.getFullModelRange(), text }]);
  codeEditor.pushUndoStop();
  codeEditor.setPosition({ lineNumber: 1, column: 1 });
  codeEditor.revealLine(1);
}

export function focusEditor() {
  codeEditor?.focus();
}

// ---- comparing two texts ----

// Narrower than this (in px), a comparison shows one column: the older lines above the newer.
export const COMPARISON_ONE_COLUMN_BELOW = 700;

// A read-only side-by-side comparison of `original` (left) and `modified` (right) of the
// file `path`, in `host`; it shows one column with both when the host is narrow.
// -> dispose(), which frees the comparison and its texts.
export async function showComparison(host, { path, original, modified, originalLabel, modifiedLabel }) {
  await ensureEditor();
  const monaco = window.monaco;
  if (!monaco) return () => {};
  const language = modelLanguage(path);
  const originalModel = monaco.editor.createModel(original, language);
  const modifiedModel = monaco.editor.createModel(modified, language);
  const comparison = monaco.editor.createDiffEditor(host, {
    ...editorOptions,
    readOnly: true,
    originalEditable: false,
    renderSideBySide: true,
    useInlineViewWhenSpaceIsLimited: true,
    renderSideBySideInlineBreakpoint: COMPARISON_ONE_COLUMN_BELOW,
    renderOverviewRuler: false,
  });
  comparison.setModel({ original: originalModel, modified: modifiedModel });
  // Each side is named for screen readers (the diff editor's own label options leave the
  // sides' text areas unnamed).
  comparison.getOriginalEditor().updateOptions({ ariaLabel: originalLabel });
  comparison.getModifiedEditor().updateOptions({ ariaLabel: modifiedLabel });
  return () => {
    comparison.dispose();
    originalModel.dispose();
    modifiedModel.dispose();
  };
}
