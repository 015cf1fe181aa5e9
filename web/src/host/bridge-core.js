// Client of the host's command bridge.
//
// Inside the desktop window the host defines one global bridge object in the app page
// alone (never in the preview, which runs under an origin of its own) before any page script
// runs, under two names: `window.__TOLAMI_HOST__` and `window.tolamiHost`. Its presence is how
// the page knows it runs in the host; in an ordinary browser both are absent.

function hostBridge() {
  return globalThis.__TOLAMI_HOST__ ?? globalThis.tolamiHost ?? null;
}

// Runs a host command. Resolves with its JSON result (null for commands without one);
// rejects with the command's error text itself (a string, not an Error).
export async function invoke(command, args = {}) {
  const host = hostBridge();
  if (!host) throw 'the host is not available';
  try {
    return await host.invoke(command, args ?? {});
  } catch (error) {
    throw error instanceof Error ? error.message : error;
  }
}
