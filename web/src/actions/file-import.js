// Bringing the pupil's own files (pictures, sounds, any allowed file) into the linked
// project, from the file chooser or a drop on the workspace. Each file is copied under its
// own name into the folder of the file shown (the top of the project when that file is
// there); a name the folder already has is replaced only after asking.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { allowedExtensions, importFolder, importRefusal } from '../base/file-rules.js';
import { dropDraft } from '../services/drafts.js';
import { fileExistsInFolder, importFileAt, isLinkedProject } from '../services/project-folder.js';
import { reloadPreview } from '../panels/preview-frame.js';
import { savedOrUnsavedStatus, updateSaveButton } from '../panels/save-status.js';
import { openFile, whyFailed } from './editing.js';

// The chooser offers the project's own file types only (a pupil can still switch its filter
// off; those names are refused like a dropped one).
export function prepareFileChooser() {
  dom.importFileInput.accept = allowedExtensions.map((extension) => `.${extension}`).join(',');
}

// "파일 가져오기": the browser's own file chooser, the same in every engine and in the window.
export function chooseFilesToImport() {
  if (!isLinkedProject()) {
    alert(messages.importNeedsFolder);
    return;
  }
  dom.importFileInput.value = '';
  dom.importFileInput.click();
}

// The chooser's answer.
export async function importChosenFiles() {
  const files = [...dom.importFileInput.files];
  // Choosing the same file again must fire "change" again.
  dom.importFileInput.value = '';
  await importFiles(files);
}

// Copies the files in the order given. A file that breaks a name rule or the size limit, or
// whose write fails, gets one line in a single alert at the end; the others are copied.
export async function importFiles(files) {
  if (files.length === 0) return;
  if (!isLinkedProject()) {
    alert(messages.importNeedsFolder);
    return;
  }
  const folder = importFolder(state.currentFile);
  const problems = [];
  const replaced = new Set();
  let imported = 0;
  for (const file of files) {
    const refusal = importRefusal(file.name, file.size);
    if (refusal) {
      problems.push(messages.importRefused(file.name, refusal));
      continue;
    }
    const path = folder === '' ? file.name : `${folder}/${file.name}`;
    try {
      const taken = state.projectFiles.has(path) || (await fileExistsInFolder(path));
      if (taken && !confirm(messages.importReplaceQuestion(file.name))) continue;
      await importFileAt(path, file);
      imported += 1;
      if (taken) {
        replaced.add(path);
        forgetReplacedEdits(path);
      }
    } catch (error) {
      console.error('파일 가져오기 실패:', error);
      const reason = await whyFailed(error);
      problems.push(reason ? messages.importFailedBecause(file.name, messages.saveFailureReasons[reason]) : messages.importFailed(file.name));
    }
  }
  if (imported > 0) await showImported(replaced);
  if (problems.length > 0) alert(problems.join('\n'));
}

// The pupil chose to replace the file: edits not saved to it are gone with its old content.
function forgetReplacedEdits(path) {
  if (!state.unsavedFiles.delete(path)) return;
  dropDraft(path);
  updateSaveButton();
}

// The preview loads the project again (a new picture shows at once); a replaced file that is
// shown is shown again with its new content.
async function showImported(replaced) {
  if (replaced.has(state.currentFile)) await openFile(state.currentFile);
  reloadPreview();
  savedOrUnsavedStatus();
}
