// New versions of the page on the browser road. The service worker installs a new version in
// the background and lets it wait (worker/sw.js); here the page has it take over when the
// page starts, before anything is opened, and otherwise says that one is ready, so that a
// version never changes under a pupil's open project.

import { announce } from '../base/events.js';

// How often a page left open all day asks the server for a new version (the browser asks
// by itself at every start).
const UPDATE_CHECK_MS = 60 * 60 * 1000;

// Asks the waiting worker to take over -> whether it does.
function askToTakeOver(worker) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => {
      channel.port1.close();
      resolve(Boolean(event.data?.takingOver));
    };
    worker.postMessage({ type: 'TAKE_OVER' }, [channel.port2]);
  });
}

function untilControllerChanges() {
  return new Promise((resolve) => {
    navigator.serviceWorker.addEventListener('controllerchange', () => resolve(), { once: true });
  });
}

// Announces "new-version-ready" when a new version has installed and waits.
function watchForNewVersion(registration) {
  const tell = () => announce('new-version-ready');
  const follow = (worker) =>
    worker?.addEventListener('statechange', () => {
      if (worker.state === 'installed') tell();
    });
  if (registration.waiting) tell();
  follow(registration.installing);
  registration.addEventListener('updatefound', () => follow(registration.installing));
  setInterval(() => registration.update().catch(() => {}), UPDATE_CHECK_MS);
}

// Start-up step, once the worker controls the page: a version that waits takes over now and
// the page loads again from it (-> true: start-up ends here). When there is none, or it may
// not take over because another window of the app is open, the page goes on with the version
// it runs and watches for a new one (-> false).
export async function startNewVersion() {
  if (!navigator.serviceWorker?.controller) return false;
  const registration = await navigator.serviceWorker.ready;
  const waiting = registration.waiting;
  if (waiting) {
    const changed = untilControllerChanges();
    if (await askToTakeOver(waiting)) {
      await changed;
      window.location.reload();
      return true;
    }
  }
  watchForNewVersion(registration);
  return false;
}
