// The app's service worker on the browser road (worker/sw.js): the virtual server's side that
// the preview's requests reach, and the app's files kept for starts without a network. The
// window's page scheme refuses service workers; there the host answers the preview itself.

import { isDesktopHost } from './host.js';
import { keepEditorFiles } from './editor-files.js';

// The folder of the page's address ("/" at a host's root, "/tolami/" for a page hosted
// there): the worker and its scope lie there.
const basePath = new URL('.', window.location.href).pathname;

// Start-up step: registers the worker and waits until it controls the page. A failure is
// reported in the console and start-up goes on without it.
export async function registerServiceWorker() {
  if (isDesktopHost() || !('serviceWorker' in navigator)) return;
  try {
    const registration = await navigator.serviceWorker.register(`${basePath}sw.js`, { scope: basePath });
    console.log('가상 로컬 서버(Service Worker)가 등록되었습니다. scope:', registration.scope);
    await untilControlled(registration);
    // The worker keeps the editor's files now, while start-up goes on.
    keepEditorFiles();
  } catch (error) {
    console.error('Service Worker 등록 실패:', error);
  }
}

// A first version that could not fetch all its files (the network went away during the
// first visit) never takes control: start-up then goes on without it, and the next start
// installs it again.
function untilControlled(registration) {
  const container = navigator.serviceWorker;
  return new Promise((resolve, reject) => {
    const onChange = () => {
      container.removeEventListener('controllerchange', onChange);
      resolve();
    };
    container.addEventListener('controllerchange', onChange);
    if (container.controller) {
      onChange();
      return;
    }
    const worker = registration.installing ?? registration.waiting;
    worker?.addEventListener('statechange', () => {
      if (worker.state !== 'redundant' || container.controller) return;
      container.removeEventListener('controllerchange', onChange);
      reject(new Error('the service worker could not install'));
    });
  });
}
