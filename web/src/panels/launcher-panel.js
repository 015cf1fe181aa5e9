// The home view's launcher panel (desktop only): a status line and the address of the last
// server, which is also the page's memory of that server.

import { dom } from '../base/dom.js';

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
