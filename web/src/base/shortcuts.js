// Keys the page answers wherever the focus is.

// Ctrl+S (Cmd+S on a Mac), also with a Korean keyboard layout, where the key reads "ㄴ".
export function isSaveShortcut(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return false;
  return event.code === 'KeyS' || String(event.key).toLowerCase() === 's';
}
