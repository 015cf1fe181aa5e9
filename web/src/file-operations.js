// File operations and name rules. Placeholder bodies until the real behaviour lands.

export function checkFileName(_name) {
  return '';
}
export async function createProjectFile(_name) {}
export async function promptNewFile() {}
export async function renameCurrentFile() {}
export async function deleteCurrentFile() {}
export async function selectFileAfterChange(_preferredPath = 'index.html') {}
export async function writeFileAtPath(_path, _text) {}
