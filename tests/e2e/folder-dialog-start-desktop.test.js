// The host's folder dialog starts where the pupil was: at the project folder chosen last (kept
// by the host in its data folder, so across starts), or at its parent once that folder is
// gone. The test build's dialog report names the folder the chooser shows.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { launchApp, openFolderThroughModal, sendKeyToWindow, waitForPageSignal } from './desktop-harness.js';
import { until } from './window-steps.js';

function reportedDialogs(report) {
  if (!existsSync(report)) return [];
  return readFileSync(report, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// Starts the app on `dataHome`, asks for a folder and reads where the real chooser starts;
// the chooser is then cancelled.
async function chooserStart(dataHome, report) {
  const app = await launchApp({ dataHome, env: { TOLAMI_TEST_DIALOG_REPORT: report } });
  try {
    const seen = reportedDialogs(report).length;
    await openFolderThroughModal(app.session);
    let dialog;
    await until(() => (dialog = reportedDialogs(report)[seen]), 'the folder chooser');
    assert.equal(dialog.type, 'folder');
    sendKeyToWindow(dialog.window, 'Escape');
    return dialog.folder;
  } finally {
    await app.quit();
  }
}

test('the folder dialog starts at the project chosen last, or at its parent once it is gone', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'tolami-dialog-start-'));
  const dataHome = join(scratch, 'data');
  const report = join(scratch, 'dialogs.jsonl');
  const classFolder = join(scratch, '우리 반');
  const project = join(classFolder, 'cookie-game');
  mkdirSync(project, { recursive: true });
  writeFileSync(join(project, 'index.html'), '<p>cookie</p>');
  try {
    const first = await launchApp({ dataHome, folderToPick: project });
    try {
      await openFolderThroughModal(first.session);
      await waitForPageSignal(first.session, () => !document.getElementById('workspace-view').classList.contains('hidden'));
    } finally {
      await first.quit();
    }
    assert.equal(await chooserStart(dataHome, report), project, 'the project chosen last');
    rmSync(project, { recursive: true });
    assert.equal(await chooserStart(dataHome, report), classFolder, 'its parent once the project is gone');
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
