// The preview's address, seen from the app: the app's page loads this document, hidden, under
// the preview's address (preview-origin.json names both addresses of the same folder). It
// starts the service worker there, the preview's virtual server, says to the app's page
// that it is ready, and takes the port that page hands it: from then on it passes each of the
// worker's questions for a file on to the app's page over that port, with the worker's own
// reply port, so the answer goes straight back. Only a parent under the app's own address is
// told or heard: a page elsewhere that frames this document is never asked for anything.
// The port carries questions for the open project's files and nothing else.
(function () {
  'use strict';
  var appOrigin = null;
  var appPort = null;

  window.addEventListener('message', function (event) {
    var data = event.data;
    var port = event.ports && event.ports[0];
    if (!event.isTrusted || event.source !== window.parent || event.origin !== appOrigin) return;
    if (!data || data.type !== 'PREVIEW_PORT' || !port) return;
    if (appPort) appPort.close();
    appPort = port;
  });

  // Only a worker of this origin can post here. Without the app's port this document holds
  // no project, and says so, so that the worker asks another window.
  navigator.serviceWorker.addEventListener('message', function (event) {
    var data = event.data;
    var reply = event.ports && event.ports[0];
    if (!data || data.type !== 'GET_VIRTUAL_FILE' || !reply) return;
    if (!appPort) {
      reply.postMessage({ notHolding: true });
      return;
    }
    appPort.postMessage({ type: 'GET_VIRTUAL_FILE', filePath: String(data.filePath) }, [reply]);
  });
  navigator.serviceWorker.startMessages();

  function originOf(address) {
    try {
      return new URL(address).origin;
    } catch (error) {
      return null;
    }
  }

  async function start() {
    if (window.parent === window) return;
    var response = await fetch('preview-origin.json', { cache: 'no-store' });
    var settings = await response.json();
    appOrigin = originOf(settings && settings.app);
    if (!appOrigin || appOrigin === location.origin) return;
    await navigator.serviceWorker.register('sw.js?preview', { scope: './' });
    await navigator.serviceWorker.ready;
    window.parent.postMessage({ type: 'PREVIEW_RELAY_READY' }, appOrigin);
  }

  start().catch(function (error) {
    console.error('preview relay:', error);
  });
})();
