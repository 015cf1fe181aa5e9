// Code editor and saving. Placeholder bodies: each keeps the page running until the real
// behaviour lands.

export async function loadEditorLibrary() {
  return null;
}
export async function createEditor(_host, _overrides, _onSave) {
  return null;
}
export async function ensureEditor() {}
export function showInEditor(_path, _text, _onChange) {}
export function disposeEditorModels() {}
export function undoEditor() {}
export function redoEditor() {}
export function setEditorReadOnly(_flag) {}
export async function openFile(_path) {}
export function markDirty() {}
export async function saveCurrentFile() {}
export function updateSaveButton() {}
export function setSaveStatus(_state) {}
export async function writeFileHandle(handle, text) {
  const writable = await handle.createWritable();
  await writable.write(text);
  await writable.close();
}
// Handler of btn-toggle-edit: the edit lock.
export function toggleEditLock() {}
