// Entry module. The listeners below belong to the preview, but they are attached while
// the script is evaluated so that they exist before the service worker can send its first
// request; everything else waits for startPage.

import { answerOwnWorker } from './services/virtual-server.js';
import { receivePreviewMessage } from './panels/preview-frame.js';
import { startPage } from './app/start-page.js';

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.addEventListener('message', answerOwnWorker);
}
window.addEventListener('message', receivePreviewMessage);

document.addEventListener('DOMContentLoaded', () => startPage(), { once: true });
