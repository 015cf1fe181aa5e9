// Preview console and diagnostics. Placeholder bodies until the real behaviour lands.

export function receivePreviewMessage(_event) {}
export function appendLogItem(_kind, _content) {}
export function formatRuntimeError(message, _lineNumber, _fileName) {
  return String(message);
}
export async function copyConsole() {}
export function clearConsole() {}
export function findAbsolutePaths(_files) {
  return [];
}
export function refreshPathHint() {}
