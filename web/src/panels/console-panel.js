// Preview console and diagnostics: entries forwarded by the console bridge of the previewed
// page, with a plain explanation under the errors pupils meet most, the files the preview
// asked for and did not find, copying and clearing them, and the hint about
// computer-internal addresses.
import { dom } from '../base/dom.js';
import { state } from '../base/state.js';
import { messages } from '../base/messages.js';
import { announce, listen } from '../base/events.js';
import { formatRuntimeError, findAbsolutePaths } from '../base/console-format.js';
import { explainError } from '../base/error-explanations.js';

const COPIED_LABEL_MS = 1200;
// A preview that logs on every timer tick would otherwise grow the console without end.
const KEPT_ENTRIES = 1000;

// How many of the oldest entries were dropped since the console was last cleared; the line
// that says so stays on top, above the kept entries.
let droppedCount = 0;
let droppedLine = null;

// Messages from anything but the preview frame (a preview window, another page) are ignored.
// Ctrl/Cmd+S pressed in the frame is announced as "save-shortcut".
export function receivePreviewMessage(event) {
  const message = event.data;
  if (!message || event.source !== dom.previewFrame.contentWindow) return;
  switch (message.type) {
    case 'IFRAME_CONSOLE_LOG':
      appendLogItem('log', `📢 ${message.data}`);
      break;
    case 'IFRAME_CONSOLE_ERROR':
      appendLogItem('error', `❌ ${message.data}`);
      break;
    case 'IFRAME_RUNTIME_ERROR':
      appendLogItem(
        'error',
        formatRuntimeError(message.message, message.lineno, message.fileName),
        explainError(message.message, message.lineno),
      );
      break;
    case 'IFRAME_SAVE_SHORTCUT':
      announce('save-shortcut');
      break;
    default:
  }
}

// The content goes in as text (it comes from the pupil's page); its line breaks as <br>.
// An explanation is one more line of the same entry, set apart by its own look, so that it
// stays under its error and is copied with it.
function appendLogItem(kind, content, explanation = null) {
  const item = document.createElement('div');
  item.className = `log-item ${kind}`;
  String(content)
    .split('\n')
    .forEach((line, index) => {
      if (index > 0) item.appendChild(document.createElement('br'));
      item.appendChild(document.createTextNode(line));
    });
  if (explanation) {
    const line = document.createElement('span');
    line.className = 'log-explain';
    line.textContent = explanation;
    item.append(document.createElement('br'), line);
  }
  dom.consoleLogs.appendChild(item);
  dropOldestEntries();
  dom.consoleLogs.scrollTop = dom.consoleLogs.scrollHeight;
  if (kind === 'error') announceError([content, explanation].filter(Boolean).join(' '));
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

// A file the preview asked the virtual server for that the project does not hold; when only
// the letter case differs, the file that is there is named too.
function showMissingFile({ path, otherCase }) {
  const lines = [messages.previewFileMissing(path)];
  if (otherCase) lines.push(messages.previewFileOtherCase(otherCase));
  appendLogItem('missing-file', lines.join('\n'));
}

listen('preview-file-missing', showMissingFile);

let copiedLabelTimer = null;

// What is shown is what is copied: the line about dropped entries, then the entries.
export async function copyConsole() {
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

export function clearConsole() {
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
