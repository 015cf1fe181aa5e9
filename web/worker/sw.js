// Service worker of the virtual server: answers every request under "/virtual-server/" with
// the file the page holds in memory, so the preview sees unsaved edits and relative links work.
// The worker keeps no state; each request asks a page window for its one file.
//
// The build puts three definitions before this text, read from the page's own tables:
//   WORKER_CONTENT_TYPES        extension -> content type of the files labelled by type
//   NO_CLIENT_TEXT              the answer when no page window can be asked
//   virtualFileMissing(path)    the answer for a file the page does not hold
/* global WORKER_CONTENT_TYPES, NO_CLIENT_TEXT, virtualFileMissing */

const VIRTUAL_PREFIX = '/virtual-server/';
const TEXT_PLAIN = 'text/plain; charset=utf-8';

function getMimeType(filePath) {
  const extension = filePath.slice(filePath.lastIndexOf('.') + 1).toLowerCase();
  return Object.hasOwn(WORKER_CONTENT_TYPES, extension)
    ? WORKER_CONTENT_TYPES[extension]
    : 'application/octet-stream';
}

// Pages shown by the virtual server itself (the preview frame, a preview window, or the
// frame's off page) hold no project files and never answer; asking one would leave the
// request pending for good.
function isVirtualServerPage(client) {
  const url = new URL(client.url);
  return url.protocol === 'about:' || url.pathname.includes(VIRTUAL_PREFIX);
}

function askPage(client, filePath) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => {
      channel.port1.close();
      resolve(event.data);
    };
    client.postMessage({ type: 'GET_VIRTUAL_FILE', filePath }, [channel.port2]);
  });
}

async function handleVirtualRequest(event) {
  const pathname = new URL(event.request.url).pathname;
  let relative = pathname.slice(pathname.indexOf(VIRTUAL_PREFIX) + VIRTUAL_PREFIX.length);
  if (relative === '' || relative.endsWith('/')) relative += 'index.html';
  // A malformed escape throws here, and the request fails as a network error.
  const filePath = decodeURIComponent(relative);

  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const client = windows.find((candidate) => !isVirtualServerPage(candidate));
  if (!client) {
    return new Response(NO_CLIENT_TEXT, {
      status: 404,
      headers: { 'Content-Type': TEXT_PLAIN },
    });
  }

  const reply = (await askPage(client, filePath)) || {};
  if (reply.status === 200) {
    return new Response(reply.data, {
      status: 200,
      headers: {
        'Content-Type': getMimeType(filePath),
        'Cache-Control': 'no-cache, no-store, must-revalidate',
        Pragma: 'no-cache',
        Expires: '0',
      },
    });
  }
  return new Response(reply.error || virtualFileMissing(filePath), {
    status: reply.status || 404,
    headers: { 'Content-Type': TEXT_PLAIN },
  });
}

self.addEventListener('install', (event) => {
  event.waitUntil(self.skipWaiting());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  if (new URL(event.request.url).pathname.includes(VIRTUAL_PREFIX)) {
    event.respondWith(handleVirtualRequest(event));
  }
});
