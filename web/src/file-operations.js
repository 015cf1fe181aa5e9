// File operations of the sidebar: the name check for new files, creating, renaming and
// deleting files of the linked project on either road, the file to show after a change,
// and the writer by path that restores use.

import { state } from './state.js';
import { dom } from './dom.js';
import { isAllowedFile, isBlockedName, isImageFile, sortFilePaths } from './file-rules.js';
import {
  createFileHandle,
  findFileHandle,
  loadProjectFiles,
  removeFileEntry,
  renderFileList,
} from './file-list.js';
import { isLinkedProject, loadHostClients } from './project-opening.js';
import {
  disposeEditorModels,
  ensureEditor,
  openFile,
  saveCurrentFile,
  savedOrUnsavedStatus,
  showInEditor,
  updateSaveButton,
  writeFileHandle,
} from './editor.js';
import { reloadPreview } from './preview-frame.js';

const noFileName = '파일 없음';

const nameRules = [
  [(name) => name === '' || name !== name.trim(), '파일 이름 앞뒤에 빈칸을 넣지 말아 주세요.'],
  [
    (name) => name.includes('/') || name.includes('\\'),
    '이번 기능은 프로젝트 폴더 바로 안의 파일 이름만 지원합니다. 예: index.html',
  ],
  [
    (name) => name === '.' || name === '..' || name.includes('..'),
    '프로젝트 폴더 밖으로 나가는 이름은 사용할 수 없습니다.',
  ],
  [(name) => isBlockedName(name), '숨김 파일이나 시스템 폴더 이름은 사용할 수 없습니다.'],
  [
    (name) => !isAllowedFile(name),
    '만들 수 있는 파일은 html, css, js, json, txt, md, 이미지, 소리, 영상 파일입니다.',
  ],
];

// The message of the first rule the name breaks, or '' when it passes.
export function checkFileName(name) {
  for (const [breaks, message] of nameRules) {
    if (breaks(name)) return message;
  }
  return '';
}

// A file the folder has but the map does not (added from outside since the last load).
// Writing or creating it would empty it, so the operations look before they write.
async function existsInFolder(name) {
  if (state.projectMode === 'nativeFolder') {
    const { invoke } = await loadHostClients();
    const listed = await invoke('list_project_files', { folderPath: state.nativeFolderPath });
    return listed.some((file) => file.path === name);
  }
  try {
    await state.folderHandle.getFileHandle(name);
    return true;
  } catch (error) {
    if (error?.name === 'NotFoundError') return false;
    // Anything else (a folder of that name, lost permission) is not a free name either.
    throw error;
  }
}

async function createEmptyFile(name) {
  if (state.projectMode === 'nativeFolder') {
    const { invoke } = await loadHostClients();
    await invoke('write_project_file', {
      folderPath: state.nativeFolderPath,
      filePath: name,
      content: '',
    });
    return;
  }
  const handle = await state.folderHandle.getFileHandle(name, { create: true });
  await writeFileHandle(handle, '');
}

function alertAlreadyThere(name) {
  alert(`${name} 파일이 이미 있습니다.`);
}

export async function createProjectFile(name) {
  if (!isLinkedProject()) {
    alert('파일을 만드는 기능은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.');
    return;
  }
  const problem = checkFileName(name);
  if (problem) {
    alert(problem);
    return;
  }
  if (state.projectFiles.has(name)) {
    alertAlreadyThere(name);
    await openFile(name);
    return;
  }
  try {
    if (await existsInFolder(name)) {
      alertAlreadyThere(name);
      await loadProjectFiles();
      // A folder that ignores letter case may hold it under another spelling.
      await selectFileAfterChange(name);
      return;
    }
    await createEmptyFile(name);
    state.projectFiles.set(name, '');
    await loadProjectFiles();
    await openFile(name);
    reloadPreview();
    savedOrUnsavedStatus();
  } catch (error) {
    console.error('파일 생성 실패:', error);
    alert('파일을 만들지 못했습니다. 폴더 접근 권한이 끊겼는지 확인해 주세요.');
  }
}

export async function promptNewFile() {
  if (!isLinkedProject()) {
    alert('새 파일을 만드는 기능은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.');
    return;
  }
  const answer = prompt('새로 만들 파일 이름을 적어주세요. (예: about.html 또는 memo.txt)', '');
  if (!answer) return;
  await createProjectFile(answer);
}

// "folder" mode: the new file exists, with the old bytes, before the old entry goes.
async function renameInFolder(oldName, newName) {
  const oldHandle = await findFileHandle(state.folderHandle, oldName);
  const content = await oldHandle.getFile();
  const newHandle = await state.folderHandle.getFileHandle(newName, { create: true });
  await writeFileHandle(newHandle, content);
  await state.folderHandle.removeEntry(oldName);
}

export async function renameCurrentFile() {
  if (!isLinkedProject()) {
    alert('파일 이름 바꾸기는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.');
    return;
  }
  const oldName = state.currentFile;
  if (!oldName) {
    alert('먼저 이름을 바꿀 파일을 선택해 주세요.');
    return;
  }
  if (oldName.includes('/')) {
    alert(
      '폴더 안쪽에 들어 있는 파일은 아직 이름을 바꿀 수 없습니다. 프로젝트 폴더 바로 안의 파일부터 바꿀 수 있어요.',
    );
    return;
  }
  if (isImageFile(oldName)) {
    alert('이미지 파일 이름 바꾸기는 아직 지원하지 않습니다. HTML, CSS, JS 파일부터 바꿀 수 있어요.');
    return;
  }
  // Only the file being renamed has to be on disk first: its folder text is what moves.
  if (state.unsavedFiles.has(oldName)) {
    if (!confirm('저장되지 않은 변경 사항이 있습니다. 먼저 저장한 뒤 이름을 바꿀까요?')) return;
    await saveCurrentFile();
    if (state.unsavedFiles.has(oldName)) {
      alert('저장이 끝나지 않아 이름 바꾸기를 멈췄습니다. 먼저 저장 상태를 확인해 주세요.');
      return;
    }
  }
  const newName = prompt('새 파일 이름을 적어주세요.', oldName);
  if (!newName || newName === oldName) return;
  const problem = checkFileName(newName);
  if (problem) {
    alert(problem);
    return;
  }
  if (state.projectFiles.has(newName)) {
    alert('이미 같은 이름의 파일이 있습니다.');
    return;
  }
  try {
    if (state.projectMode === 'nativeFolder') {
      const { invoke } = await loadHostClients();
      await invoke('rename_project_file', {
        folderPath: state.nativeFolderPath,
        oldFilePath: oldName,
        newFilePath: newName,
      });
    } else {
      if (await existsInFolder(newName)) {
        alert('이미 같은 이름의 파일이 있습니다.');
        return;
      }
      await renameInFolder(oldName, newName);
    }
    const content = state.projectFiles.get(oldName);
    state.projectFiles.delete(oldName);
    state.projectFiles.set(newName, content);
    state.currentFile = newName;
    disposeEditorModels();
    state.unsavedFiles.delete(oldName);
    updateSaveButton();
    await loadProjectFiles();
    await openFile(newName);
    reloadPreview();
    savedOrUnsavedStatus();
  } catch (error) {
    console.error('파일 이름 바꾸기 실패:', error);
    alert(
      '파일 이름을 바꾸지 못했습니다. 같은 이름의 파일이 있거나 폴더 권한이 끊겼는지 확인해 주세요.',
    );
  }
}

function deleteQuestion(path) {
  const lines = [`"${path}" 파일을 삭제할까요?`, '', '삭제하면 되돌리기 어렵습니다.'];
  if (path === 'index.html') {
    lines.push('', 'index.html을 삭제하면 웹페이지가 바로 열리지 않을 수 있습니다.');
  }
  return lines.join('\n');
}

export async function deleteCurrentFile() {
  if (!isLinkedProject()) {
    alert('파일 삭제는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.');
    return;
  }
  const path = state.currentFile;
  if (!path) {
    alert('먼저 삭제할 파일을 선택해 주세요.');
    return;
  }
  if (!confirm(deleteQuestion(path))) return;
  try {
    if (state.projectMode === 'nativeFolder') {
      const { invoke } = await loadHostClients();
      await invoke('delete_project_file', { folderPath: state.nativeFolderPath, filePath: path });
    } else {
      await removeFileEntry(state.folderHandle, path);
    }
    state.projectFiles.delete(path);
    disposeEditorModels();
    state.unsavedFiles.delete(path);
    updateSaveButton();
    await loadProjectFiles();
    await selectFileAfterChange('index.html');
    reloadPreview();
    savedOrUnsavedStatus();
  } catch (error) {
    console.error('파일 삭제 실패:', error);
    alert('파일을 삭제하지 못했습니다. 폴더 권한이 끊겼거나 파일이 이미 사라졌는지 확인해 주세요.');
  }
}

export async function selectFileAfterChange(preferredPath = 'index.html') {
  if (state.projectFiles.has(preferredPath)) {
    await openFile(preferredPath);
    return;
  }
  const [first] = sortFilePaths([...state.projectFiles.keys()]);
  if (first !== undefined) {
    await openFile(first);
    return;
  }
  state.currentFile = null;
  dom.activeTabName.textContent = noFileName;
  dom.activeTabName.removeAttribute('title');
  renderFileList();
  dom.editorContainer.classList.remove('hidden');
  dom.imagePreviewContainer.classList.add('hidden');
  await ensureEditor();
  // No change callback: nothing typed here reaches the map.
  showInEditor(noFileName, '', null);
}

export async function writeFileAtPath(path, text) {
  if (state.projectMode === 'nativeFolder') {
    const { invoke } = await loadHostClients();
    await invoke('write_project_file', {
      folderPath: state.nativeFolderPath,
      filePath: path,
      content: text,
    });
    return;
  }
  const handle = await createFileHandle(state.folderHandle, path);
  await writeFileHandle(handle, text);
}
