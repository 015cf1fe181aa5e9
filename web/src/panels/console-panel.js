// Preview console and diagnostics: entries forwarded by the console bridge of the previewed
// page, copying and clearing them, and the hint about computer-internal addresses.
import { dom } from '../base/dom.js';
import { state } from '../base/state.js';
import { messages } from '../base/messages.js';
import { formatRuntimeError, findAbsolutePaths } from '../base/console-format.js';

const COPIED_LABEL_MS = 1200;

// Messages from anything but the preview frame (a preview window, another page) are ignored.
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
      appendLogItem('error', formatRuntimeError(message.message, message.lineno, message.fileName));
      break;
    default:
  }
}

// The content goes in as text (it comes from the pupil's page); its line breaks as <br>.
function appendLogItem(kind, content) {
  const item = document.createElement('div');
  item.className = `log-item ${kind}`;
  String(content)
    .split('\n')
    .forEach((line, index) => {
      if (index > 0) item.appendChild(document.createElement('br'));
      item.appendChild(document.createTextNode(line));
    });
  dom.consoleLogs.appendChild(item);
  dom.consoleLogs.scrollTop = dom.consoleLogs.scrollHeight;
}

let copiedLabelTimer = null;

export async function copyConsole() {
  const text = [...dom.consoleLogs.querySelectorAll('.log-item')]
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
