// Preview console and diagnostics: entries forwarded by the console bridge of the previewed
// page, copying and clearing them, and the hint about computer-internal addresses.
import { dom } from './dom.js';
import { state } from './state.js';
import { formatRuntimeError, findAbsolutePaths } from './console-format.js';

export { formatRuntimeError, findAbsolutePaths };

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
export function appendLogItem(kind, content) {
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
    alert('복사할 콘솔 내용이 없습니다.');
    return;
  }
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    console.error('콘솔 복사 실패:', error);
    alert('콘솔 내용을 복사하지 못했습니다. 내용을 드래그해서 복사해 주세요.');
    return;
  }
  dom.copyConsole.textContent = '복사됨';
  clearTimeout(copiedLabelTimer);
  copiedLabelTimer = setTimeout(() => {
    dom.copyConsole.textContent = '복사';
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
