// The home view's launcher panel (desktop only): a status line and the address of the last
// server, which is also the page's memory of that server, and its three buttons.

import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';

// The desktop road shows the launcher's controls (the preview bar's "브라우저로 열기", and the
// header's run button under that name) and binds the panel's buttons: onPickAndRun() picks a
// folder and serves it, onReopen() opens the last address again, onStop() stops the server.
export function bindLauncherPanel({ onPickAndRun, onReopen, onStop }) {
  dom.openBrowser.classList.remove('hidden');
  dom.headerRun.textContent = messages.headerRunInBrowser;
  setLauncherStatus(messages.launcherPickFolderHint, '');
  dom.desktopPickFolder.addEventListener('click', () => onPickAndRun());
  dom.desktopOpenBrowser.addEventListener('click', () => onReopen());
  dom.desktopStopServer.addEventListener('click', () => onStop());
}

export function setLauncherStatus(text, address = '') {
  dom.desktopServerStatus.textContent = text;
  dom.desktopServerUrl.value = address;
  const noAddress = address === '';
  dom.desktopServerUrl.classList.toggle('hidden', noAddress);
  dom.desktopOpenBrowser.disabled = noAddress;
  dom.desktopStopServer.disabled = noAddress;
}

export function lastServerAddress() {
  return dom.desktopServerUrl.value;
}
