// The status line saying that a new version of the page is ready (browser road).

import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';

export function showNewVersionReady() {
  dom.versionStatus.textContent = messages.newVersionReady;
  dom.versionStatus.classList.remove('hidden');
}
