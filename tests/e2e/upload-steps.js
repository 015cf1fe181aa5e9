// The folder upload of a browser without a folder chooser, driven in Chromium: a folder on
// the disk to upload, and its upload through the home view's big card.
//
// Exports
//   writeFolder(files)            `files` (path -> string or bytes) written into a new scratch
//                                 folder as its folder "cookie-upload" -> { scratch, folder }
//   uploadThroughCard(page, folder)
//                                 the card clicked, `folder` given to the file chooser, and the
//                                 workspace shown
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

export function writeFolder(files) {
  const scratch = mkdtempSync(join(tmpdir(), 'tolami-upload-'));
  const folder = join(scratch, 'cookie-upload');
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), content);
  }
  return { scratch, folder };
}

export async function uploadThroughCard(page, folder) {
  const chooser = page.waitForEvent('filechooser');
  await page.click('#btn-open-folder');
  await (await chooser).setFiles(folder);
  await page.waitForSelector('#workspace-view:not(.hidden)');
}
