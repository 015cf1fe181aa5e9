// Why a save failed, told from what either road rejects with: on the desktop the host's
// text (a string; the file system's refusals end in "(os error N)" with the errno N), in
// the browser a DOMException from the directory handles. Pure.
import { messages } from './messages.js';

// The host answers a project folder that is not there (its messages::kFolderNotFound) with the
// very text the page shows for that reason.
const FOLDER_GONE = messages.saveFailureReasons.folderGone;

// errno -> reason (Linux numbers, as the host reports them).
const reasonByErrno = new Map([
  [28, 'diskFull'], // ENOSPC
  [122, 'diskFull'], // EDQUOT
  [2, 'folderGone'], // ENOENT
  [13, 'notWritable'], // EACCES
  [1, 'notWritable'], // EPERM
  [30, 'notWritable'], // EROFS
]);

const reasonByExceptionName = new Map([
  ['QuotaExceededError', 'diskFull'],
  ['NotFoundError', 'folderGone'],
  ['NoModificationAllowedError', 'notWritable'],
  ['NotAllowedError', 'notWritable'],
  ['InvalidModificationError', 'notWritable'],
]);

// -> 'diskFull', 'folderGone', 'notWritable', or null when the cause is not a common one.
export function saveFailureReason(error) {
  if (typeof error === 'string') {
    if (error === FOLDER_GONE) return 'folderGone';
    const errno = /\(os error (\d+)\)$/.exec(error)?.[1];
    return (errno && reasonByErrno.get(Number(errno))) ?? null;
  }
  return reasonByExceptionName.get(error?.name) ?? null;
}

// The alert after a failed save: the general text, then the line for the reason, if any.
export function saveFailureAlert(reason) {
  return reason ? `${messages.saveFailed}\n${messages.saveFailureReasons[reason]}` : messages.saveFailed;
}
