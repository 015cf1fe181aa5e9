// Bringing a file into a project in the window: the page's road for a file's bytes to the
// host (base64 text in a bridge message, import_project_file), timed inside the page (needs a
// test build and a display):
//   bench/window/import.sh
// Env: TOLAMI_BUILD_DIR (default build-test), RUNS (default 5), SIZES (default "5,20": MB of
// random bytes, 20 being the import limit; the largest a pupil may bring is 20 MiB).
//
// For each size, after one round that is not counted, the median of RUNS rounds of
//   whole road      the File to base64 (FileReader), the bridge, the host's decode and its
//                   write by a temporary file and a rename: what a pupil waits for
//   encode only     the File to base64 in the page
//   bridge only     the same message to a folder the pupil did not choose: it crosses the
//                   bridge and is parsed, then refused before anything is decoded
//   numbers, bridge the same bytes as a JSON array of numbers (the form the listing uses),
//                   refused at the argument check: the road not taken, for comparison
// and MB/s of the whole road. The written file is compared with the bytes afterwards.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { median } from './generated-project.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
process.env.TOLAMI_BUILD_DIR ||= join(root, 'build-test');
const { launchApp, openFolderThroughModal, pageEval, waitForPageSignal } = await import(
  '../../tests/e2e/desktop-harness.js'
);

const runs = Number(process.env.RUNS || 5);
const sizes = (process.env.SIZES || '5,20').split(',').map(Number);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// --- in the page -------------------------------------------------------------------------

// Makes window.__benchFile, `bytes` of random bytes (the same for every round of a size).
function makeFile(bytes) {
  const data = new Uint8Array(bytes);
  let seed = 12345;
  for (let i = 0; i < bytes; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    data[i] = seed >>> 24;
  }
  window.__benchFile = new File([data], 'bench.mp4', { type: 'video/mp4' });
  return data.length;
}

// One variant; resolves to its milliseconds.
async function timeVariant(variant, folderPath) {
  const file = window.__benchFile;
  const host = window.__TOLAMI_HOST__;
  const base64Of = (blob) =>
    new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(',') + 1));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(blob);
    });
  const refused = (promise) => promise.then(
    () => {
      throw new Error(`${variant}: the host accepted it`);
    },
    () => {},
  );
  if (variant === 'bridge only' || variant === 'numbers, bridge') {
    // Prepared outside the timing: only the crossing is timed.
    const args =
      variant === 'bridge only'
        ? { folderPath: `${folderPath}-not-chosen`, filePath: 'bench.mp4', base64: await base64Of(file) }
        : { folderPath, filePath: 'bench.mp4', content: Array.from(new Uint8Array(await file.arrayBuffer())) };
    const command = variant === 'bridge only' ? 'import_project_file' : 'write_project_file';
    const start = performance.now();
    await refused(host.invoke(command, args));
    return performance.now() - start;
  }
  const start = performance.now();
  const base64 = await base64Of(file);
  if (variant === 'whole road') {
    await host.invoke('import_project_file', { folderPath, filePath: 'bench.mp4', base64 });
  }
  return performance.now() - start;
}

// --- the run -----------------------------------------------------------------------------

const variants = ['whole road', 'encode only', 'bridge only', 'numbers, bridge'];
const fmt = (value) => value.toFixed(0).padStart(6);

const folder = mkdtempSync(join(tmpdir(), 'tolami-import-bench-'));
const app = await launchApp({ folderToPick: folder });
try {
  const { session } = app;
  writeFileSync(join(folder, 'index.html'), '<p>bench</p>');
  // The page's own opening grants the folder to the bridge.
  await openFolderThroughModal(session);
  await waitForPageSignal(session, () => document.querySelector('#file-list .file-item.active'), { timeout: 60000 });
  for (const megabytes of sizes) {
    const bytes = await pageEval(session, makeFile, Math.round(megabytes * 1024 * 1024) - 1);
    const times = Object.fromEntries(variants.map((variant) => [variant, []]));
    for (let run = 0; run <= runs; run++) {
      const order = run % 2 ? [...variants].reverse() : variants;
      for (const variant of order) {
        const ms = await pageEval(session, timeVariant, variant, folder);
        await sleep(200);
        if (run > 0) times[variant].push(ms);
      }
    }
    const written = readFileSync(join(folder, 'bench.mp4'));
    const expected = Buffer.from(
      await pageEval(session, async () => {
        const data = new Uint8Array(await window.__benchFile.arrayBuffer());
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
        return btoa(text);
      }),
      'base64',
    );
    const mb = bytes / (1024 * 1024);
    console.log(`a file of ${mb.toFixed(1)} MiB: ms, median of ${runs} runs`);
    for (const variant of variants) {
      const ms = median(times[variant]);
      const rate = variant === 'whole road' ? `   ${(mb / (ms / 1000)).toFixed(0)} MiB/s` : '';
      console.log(`  ${variant.padEnd(16)} ${fmt(ms)} ms   (${times[variant].map((t) => t.toFixed(0)).join(', ')})${rate}`);
    }
    console.log(`  the written file equals the bytes: ${written.equals(expected) ? 'yes' : 'NO'}`);
  }
} finally {
  await app.quit();
  rmSync(folder, { recursive: true, force: true });
}
process.exit(0);
