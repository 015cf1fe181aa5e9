// The sidebar's backup controls: the slot chooser and its two buttons. What they do is
// handed in (bindBackupPanel); the slots' texts are written by actions/backups.js.

import { dom } from '../base/dom.js';

// onSave(): "백업 저장"; onRestore(): "되돌리기"; onSlotChosen(): another slot was chosen.
export function bindBackupPanel({ onSave, onRestore, onSlotChosen }) {
  dom.saveBackup.addEventListener('click', () => onSave());
  dom.restoreBackup.addEventListener('click', () => onRestore());
  dom.backupSlotSelect.addEventListener('change', () => onSlotChosen());
}
