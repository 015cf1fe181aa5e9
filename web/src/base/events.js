// Announcements between layers: a lower module says what happened, and the panels that
// care listen, so the lower module never imports the panel. Delivery is synchronous, in
// the order the listeners were added.

const listeners = new Map();

export function listen(name, listener) {
  if (!listeners.has(name)) listeners.set(name, []);
  listeners.get(name).push(listener);
}

export function announce(name, detail) {
  for (const listener of listeners.get(name) ?? []) listener(detail);
}
