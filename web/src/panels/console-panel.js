// Preview console and diagnostics: entries forwarded by the console bridge of the previewed
// page, each run of it set apart from the earlier ones, with a plain explanation under the
// errors pupils meet most, the mistakes found in the project's HTML files at each load, the
// files the preview asked for and did not find, copying and clearing them, and the hint
// about computer-internal addresses.
import { dom } from '../base/dom.js';
import { state } from '../base/state.js';
import { messages } from '../base/messages.js';
import { listen } from '../base/events.js';
import { formatRuntimeError, findAbsolutePaths } from '../base/console-format.js';
import { explainError } from '../base/error-explanations.js';
import { isCheckedFile } from '../base/project-checks.js';
import { fileFindings } from '../services/file-findings.js';
import { pageExtension } from '../base/content-types.js';
import { pathNamedByEngine, sortFilePaths } from '../base/file-rules.js';
import { clockLabel } from '../base/time-labels.js';
import { projectIds, projectNames } from '../base/did-you-mean.js';

const COPIED_LABEL_MS = 1200;
// A preview that logs on every timer tick would otherwise grow the console without end.
const KEPT_ENTRIES = 1000;

// How many of the oldest entries were dropped since the console was last cleared; the line
// that says so stays on top, above the kept entries.
let droppedCount = 0;
let droppedLine = null;

// ---- what the previewed page's bridges post (routed by panels/preview-frame.js) ----

export function showPreviewLog(text) {
  appendLogItem('log', `📢 ${text}`);
}

export function showPreviewError(text) {
  appendLogItem('error', `❌ ${text}`);
}

// An uncaught error or rejection: its line, its explanation, and its place as a button.
export function showRuntimeError({ message, lineno, colno, fileName }) {
  appendLogItem(
    'error',
    formatRuntimeError(message, lineno, fileName),
    explainError(message, lineno, explanationHints(fileName, lineno)),
    fileName && lineno ? { fileName, line: lineno, column: colno } : null,
  );
}

// A dialog of the previewed page answered quietly (a reload of the page's own).
export function showQuietDialog(kind, text) {
  appendLogItem('log', messages.quietDialogLine(kind, text));
}

// A run starts when this page loads the preview (before the frame asks for any file, so the
// files it misses are listed under the run) or when the previewed page goes to another page
// or reloads itself, which its console bridge says as it starts. The bridge of a load this
// page started says so too: that start is already drawn.
let awaitingFrameStart = false;

// This page loads the preview: a run starts, with the project's file checks.
export function startConsoleRun() {
  startRun();
  showFileChecks();
  awaitingFrameStart = true;
}

// The previewed page's console bridge says it starts.
export function pageRunStarted() {
  if (awaitingFrameStart) awaitingFrameStart = false;
  else startRun();
}

// The frame loaded. A page without the bridge (a missing index.html) never says it started.
export function frameLoaded() {
  awaitingFrameStart = false;
}

// What an explanation may suggest from: the names the project's scripts make and the ids its
// HTML has (read once a run: a game that fails on every frame is not read again each time),
// the methods of the objects pupils use (from this engine itself), and the failed line.
let projectHints = null;
let methodNames = null;

function pupilMethods() {
  methodNames ??= [
    Document.prototype, Element.prototype, HTMLElement.prototype, Node.prototype, EventTarget.prototype,
    DOMTokenList.prototype, HTMLMediaElement.prototype, CanvasRenderingContext2D.prototype,
    Array.prototype, String.prototype, Number.prototype, Math, JSON, console,
  ].flatMap((object) => Object.getOwnPropertyNames(object).filter((name) => /^[a-zA-Z]\w*$/.test(name)));
  return methodNames;
}

// The text of line `lineNumber` of the project file the engine named ("index.html?t=1", or
// "game.js" for a file in a subfolder), or ''.
function sourceLineOf(fileName, lineNumber) {
  const content = state.projectFiles.get(pathNamedByEngine(fileName, state.projectFiles.keys()));
  if (!lineNumber || typeof content !== 'string') return '';
  return content.split('\n')[lineNumber - 1] ?? '';
}

function explanationHints(fileName, lineNumber) {
  projectHints ??= { names: projectNames(state.projectFiles), ids: projectIds(state.projectFiles) };
  return { ...projectHints, methods: pupilMethods(), sourceLine: sourceLineOf(fileName, lineNumber) };
}

// A new run of the preview: what came before is drawn dimmed, nothing is removed, and one
// line with the time of day starts this run's entries.
function startRun() {
  projectHints = null;
  checkedMissingFiles.clear();
  const last = dom.consoleLogs.lastElementChild;
  if (last?.classList.contains('log-run')) {
    // A run that showed nothing (a load replaced by the next at once) gives way to this one.
    last.textContent = messages.consoleRunStarted(clockLabel(Date.now()));
    return;
  }
  for (const item of dom.consoleLogs.children) {
    if (item !== droppedLine) item.classList.add('earlier-run');
  }
  const separator = document.createElement('div');
  separator.className = 'log-run';
  separator.textContent = messages.consoleRunStarted(clockLabel(Date.now()));
  appendEntry(separator);
}

// What choosing a place does (open the file there, -> whether the file is there); handed in.
let openPlace = async () => false;

// The console's own buttons copy and clear it; onOpenPlace({ fileName, line, column }) is
// called when a place line is chosen.
export function bindConsolePanel({ onOpenPlace }) {
  openPlace = onOpenPlace;
  dom.clearConsole.addEventListener('click', () => clearConsole());
  dom.copyConsole.addEventListener('click', () => copyConsole());
}

// A place line as a button: the file opens in the editor at that line. A file the project no
// longer has gets a short note.
function placeButton(text, place) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'log-place';
  button.textContent = text;
  button.title = messages.openPlaceTitle;
  button.addEventListener('click', async () => {
    if (!(await openPlace(place))) appendLogItem('log', messages.placeFileGone(String(place.fileName).split('?')[0]));
  });
  return button;
}

// The content goes in as text (it comes from the pupil's page); its line breaks as <br>.
// An explanation is one more line of the same entry, set apart by its own look, so that it
// stays under its error and is copied with it. With a place ({ fileName, line, column }) the
// first line, which names it, is a button that opens the code there.
function appendLogItem(kind, content, explanation = null, place = null) {
  const item = document.createElement('div');
  item.className = `log-item ${kind}`;
  String(content)
    .split('\n')
    .forEach((line, index) => {
      if (index > 0) item.appendChild(document.createElement('br'));
      item.appendChild(index === 0 && place ? placeButton(line, place) : document.createTextNode(line));
    });
  if (explanation) {
    const line = document.createElement('span');
    line.className = 'log-explain';
    line.textContent = explanation;
    item.append(document.createElement('br'), line);
  }
  appendEntry(item);
  if (kind === 'error') announceError([content, explanation].filter(Boolean).join(' '));
}

// The log follows its end: made lower or narrower (a smaller window, a wrapping header) it
// keeps its latest entries in view, unless the pupil has scrolled up to read earlier ones.
let followsEnd = true;
dom.consoleLogs.addEventListener('scroll', () => {
  const logs = dom.consoleLogs;
  followsEnd = logs.scrollTop + logs.clientHeight >= logs.scrollHeight - 2;
});
new ResizeObserver(() => {
  if (followsEnd) dom.consoleLogs.scrollTop = dom.consoleLogs.scrollHeight;
}).observe(dom.consoleLogs);

// While a slice of the file checks adds its entries, the log is scrolled once, after them:
// scrolling asks the browser to lay the log out, which for each of thousands of entries
// would hold the page.
let addingChecks = false;

function appendEntry(item) {
  dom.consoleLogs.appendChild(item);
  dropOldestEntries();
  if (!addingChecks) dom.consoleLogs.scrollTop = dom.consoleLogs.scrollHeight;
}

// Screen readers hear of a new error through the console's polite live region; the entries
// themselves are not one, or every log line of a busy page would be read out. The region's
// text node is replaced, never edited, so the same error again is a new text to read.
function announceError(text) {
  const line = messages.consoleErrorAnnounced(String(text).replace(/\s+/g, ' ').trim());
  dom.consoleAnnouncer.replaceChildren(document.createTextNode(line));
}

function dropOldestEntries() {
  const entryCount = dom.consoleLogs.childElementCount - (droppedLine ? 1 : 0);
  if (entryCount <= KEPT_ENTRIES) return;
  if (!droppedLine) {
    droppedLine = document.createElement('div');
    droppedLine.className = 'log-dropped';
    dom.consoleLogs.prepend(droppedLine);
  }
  for (let extra = entryCount - KEPT_ENTRIES; extra > 0; extra -= 1) {
    droppedLine.nextElementSibling.remove();
    droppedCount += 1;
  }
  droppedLine.textContent = messages.consoleEntriesDropped(droppedCount);
}

// ---- the mistakes in the project's HTML and CSS ----

// At most this many entries per file at each load; one more line says how many are left.
const CHECKS_SHOWN_PER_FILE = 20;

// Missing files this run's checks already named with their place: the virtual server's
// answer for the same file in the same run says nothing more. Files only a script or a
// style sheet asks for (fetch, url()) are still named when the preview asks for them.
const checkedMissingFiles = new Set();

// Every HTML and CSS file of the project, index.html first: each mistake as a place line (a
// button that opens it) and one "💡" line; a missing file (once per page, at its first place)
// as the 📁 lines the preview gives, under its place. The files are checked in slices of a
// few milliseconds, each in a task of its own, so that a project of thousands of files never
// holds the page; a new run of the preview drops what the last one had left.
const CHECK_SLICE_MS = 8;
// At most this many check entries at each load; one more line says how many more there are.
const CHECKS_SHOWN_PER_RUN = 300;
let checkRun = 0;

function showFileChecks() {
  const run = (checkRun += 1);
  const paths = sortFilePaths([...state.projectFiles.keys()].filter(isCheckedFile));
  const shown = { entries: 0, left: 0 };
  let next = 0;
  const slice = () => {
    if (run !== checkRun) return;
    const until = performance.now() + CHECK_SLICE_MS;
    addingChecks = true;
    try {
      while (next < paths.length && (next === 0 || performance.now() < until)) showChecksOf(paths[next++], shown);
    } finally {
      addingChecks = false;
    }
    if (next < paths.length) {
      dom.consoleLogs.scrollTop = dom.consoleLogs.scrollHeight;
      setTimeout(slice, 0);
    } else if (shown.left > 0) {
      appendLogItem('check', messages.htmlChecks.moreInProject(shown.left));
    } else {
      dom.consoleLogs.scrollTop = dom.consoleLogs.scrollHeight;
    }
  };
  slice();
}

// `shown`: the entries this load has shown so far, and the findings left unshown.
function showChecksOf(path, shown) {
  const text = state.projectFiles.get(path);
  if (typeof text !== 'string') return;
  const named = new Set();
  const listed = fileFindings(path, text).filter((finding) => {
    if (finding.kind !== 'missing-file') return true;
    if (named.has(finding.target)) return false;
    named.add(finding.target);
    return true;
  });
  const room = Math.max(0, Math.min(CHECKS_SHOWN_PER_FILE, CHECKS_SHOWN_PER_RUN - shown.entries));
  for (const finding of listed.slice(0, room)) {
    const place = `[${path}] ${messages.lineNumber(finding.line)}`;
    const where = { fileName: path, line: finding.line, column: finding.column };
    if (finding.kind === 'missing-file') {
      checkedMissingFiles.add(finding.target);
      appendLogItem('check missing-file', `${place}\n📁 ${finding.message}`, null, where);
    } else {
      appendLogItem('check', place, `💡 ${finding.message}`, where);
    }
  }
  shown.entries += Math.min(room, listed.length);
  if (room === CHECKS_SHOWN_PER_FILE && listed.length > CHECKS_SHOWN_PER_FILE) {
    appendLogItem('check', `[${path}] ${messages.htmlChecks.more(listed.length - CHECKS_SHOWN_PER_FILE)}`);
  } else if (listed.length > room) {
    shown.left += listed.length - room;
  }
}

// ---- missing files ----

// A file the preview asked the virtual server for that the project does not hold; when only
// the letter case differs, the file that is there is named too.
function showMissingFile({ path, otherCase }) {
  if (checkedMissingFiles.has(path)) return;
  const lines = [messages.previewFileMissing(path)];
  if (otherCase) lines.push(messages.previewFileOtherCase(otherCase));
  appendLogItem('missing-file', lines.join('\n'));
}

listen('preview-file-missing', showMissingFile);
// The preview was switched off at start-up because it had hung the page: said with the file
// the pupil was working on then.
export function showHangNotice(file) {
  appendLogItem('error', messages.previewHangConsole(file));
}

let copiedLabelTimer = null;

// What is shown is what is copied: the line about dropped entries, then the entries.
async function copyConsole() {
  const text = [...dom.consoleLogs.children]
    .map((item) => item.innerText.trim())
    .filter((line) => line !== '')
    .join('\n');
  if (text === '') {
    alert(messages.nothingToCopy);
    return;
  }
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    console.error('콘솔 복사 실패:', error);
    alert(messages.copyFailed);
    return;
  }
  dom.copyConsole.textContent = messages.copied;
  clearTimeout(copiedLabelTimer);
  copiedLabelTimer = setTimeout(() => {
    dom.copyConsole.textContent = messages.copy;
  }, COPIED_LABEL_MS);
}

function clearConsole() {
  dom.consoleLogs.replaceChildren();
  droppedCount = 0;
  droppedLine = null;
}

export function refreshPathHint() {
  const [finding] = findAbsolutePaths(state.projectFiles);
  if (!finding) {
    dom.fairyBox.classList.add('hidden');
    return;
  }
  const path = document.createElement('b');
  path.textContent = finding.file;
  dom.fairyMessage.replaceChildren(path, document.createTextNode(finding.message.slice(finding.file.length)));
  dom.fairyBox.classList.remove('hidden');
}
