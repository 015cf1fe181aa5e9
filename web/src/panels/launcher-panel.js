// The home view's launcher panel (desktop only): a status line and the address of the last
// server, which is also the page's memory of that server.

import { dom } from '../base/dom.js';

export function setLauncherStatus(text, address = '') {
  dom.nativeServerStatus.textContent = text;
  dom.nativeServerUrl.value = address;
  const noAddress = address === '';
  dom.nativeServerUrl.classList.toggle('hidden', noAddress);
  dom.nativeOpenBrowser.disabled = noAddress;
  dom.nativeStopServer.disabled = noAddress;
}

export function lastServerAddress() {
  return dom.nativeServerUrl.value;
}
