// Why a save or a file operation failed, told from what either road rejects with: on the desktop the host's
// text (a string; the file system's refusals end in "(os error N)" with the errno N), in
// the browser a DOMException from the directory handles. Pure.
import { messages } from './messages.js';

// The host answers a project folder that is not there (its messages::kFolderNotFound) with the
// very text the page shows for that reason.
const FOLDER_GONE = messages.saveFailureReasons.folderGone;

// errno -> reason (Linux numbers, as the host reports them).
const reasonByErrno = new Map([
  [28, 'diskFull'], // ENOSPC
  [122, 'quotaFull'], // EDQUOT
  [2, 'folderGone'], // ENOENT
  [30, 'readOnly'], // EROFS
  [13, 'notAllowed'], // EACCES
  [1, 'notAllowed'], // EPERM
]);

const reasonByExceptionName = new Map([
  ['QuotaExceededError', 'diskFull'],
  ['NotFoundError', 'folderGone'],
  ['NoModificationAllowedError', 'readOnly'],
  ['NotAllowedError', 'notAllowed'],
  ['InvalidModificationError', 'notAllowed'],
]);

// -> 'diskFull', 'quotaFull', 'folderGone', 'readOnly', 'notAllowed', or null when the cause
// is not a common one.
export function saveFailureReason(error) {
  if (typeof error === 'string') {
    if (error === FOLDER_GONE) return 'folderGone';
    const errno = /\(os error (\d+)\)$/.exec(error)?.[1];
    return (errno && reasonByErrno.get(Number(errno))) ?? null;
  }
  return reasonByExceptionName.get(error?.name) ?? null;
}

// The first line of each operation's alert: the whole general text (with its guess at the
// cause) when the cause is not known, a short one above the reason's line when it is.
const failureLeads = {
  save: [messages.saveFailed, messages.saveFailedShort],
  create: [messages.createFailed, messages.createFailedShort],
  rename: [messages.renameFailed, messages.renameFailedShort],
  delete: [messages.deleteFailed, messages.deleteFailedShort],
  createFolder: [messages.createFolderFailed, messages.createFolderFailedShort],
};

// The alert after a failed `operation` ('save', 'create', 'rename', 'delete' or 'createFolder').
export function failureAlert(operation, reason) {
  const [general, short] = failureLeads[operation];
  return reason ? `${short}\n${messages.saveFailureReasons[reason]}` : general;
}

// The alert after a failed save.
export function saveFailureAlert(reason) {
  return failureAlert('save', reason);
}

// The badge after a failed save: its reason in brackets, or none.
export function saveFailureBadge(reason) {
  return reason ? messages.badgeErrorBecause(messages.badgeErrorReasons[reason]) : messages.badgeError;
}

// The second sentence of the alert after a new project could not be made: the host's own
// text, the full storage (the app's own, for a project kept there), or nothing.
export function newProjectFailureReason(error, keptInApp) {
  if (typeof error === 'string') return error;
  const reason = saveFailureReason(error);
  if (reason !== 'diskFull' && reason !== 'quotaFull') return '';
  return messages.saveFailureReasons[keptInApp ? 'appFull' : reason];
}
