// Browser storage: recent projects and backup slots. Placeholder bodies until the real
// behaviour lands.

export async function openDatabase() {}
export async function rememberProject(_name, _handle) {}
export async function listRecentProjects() {
  return [];
}
export async function forgetProject(_id) {}
export async function putBackup(_record) {}
export async function getBackup(_projectKey, _slot) {
  return null;
}
export async function renderRecentList() {}
export async function saveBackup() {}
export async function restoreBackup() {}
export function collectBackupFiles() {
  return [];
}
export function backupProjectKey() {
  return '';
}
export function backupProjectName() {
  return '';
}
export function setBackupStatus(_text) {}
