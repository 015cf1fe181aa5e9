// Bringing a file into a project in the window: the road of a file's bytes from the page to
// the host, timed inside the page (needs a test build and a display):
//   bench/window/import.sh
// Env: TOLAMI_BUILD_DIR (default build-test), RUNS (default 5), SIZES (default "5,20": MiB of
// random bytes, 20 being the import limit).
//
// For each size, after one round that is not counted, the median of RUNS rounds of
//   post (the road)  import:ticket, then the bytes as the body of a POST to the one-time
//                    address; the host reads the body and writes the file by a temporary file
//                    and a rename: what a pupil waits for
//   base64 message   the bytes as base64 text (FileReader) inside a bridge message: what the
//                    message's road would cost before anything is decoded or written (the
//                    message names no command, so the host parses it whole and refuses it)
//   numbers message  the first 100 KiB only, as a JSON array of numbers inside a bridge
//                    message, refused the same way (the whole file this way runs for minutes)
// with MiB/s of each. The written file is compared with the bytes afterwards.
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
  const start = performance.now();
  if (variant === 'post (the road)') {
    const address = await host.invoke('import:ticket', { folderPath, filePath: 'bench.mp4' });
    const response = await fetch(new URL(address, 'tolami://app/'), { method: 'POST', body: await file.arrayBuffer() });
    if (!response.ok) throw new Error(await response.text());
    return performance.now() - start;
  }
  let args;
  if (variant === 'base64 message') {
    const data = await new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(file);
    });
    args = { folderPath, filePath: 'bench.mp4', base64: data.slice(data.indexOf(',') + 1) };
  } else {
    const bytes = new Uint8Array(await file.slice(0, 100 * 1024).arrayBuffer());
    args = { folderPath, filePath: 'bench.mp4', content: Array.from(bytes) };
  }
  const accepted = await host.invoke('bench:not-a-command', args).then(
    () => true,
    () => false,
  );
  if (accepted) throw new Error(`${variant}: the host accepted it`);
  return performance.now() - start;
}

// --- the run -----------------------------------------------------------------------------

const variants = ['post (the road)', 'base64 message', 'numbers message'];
const fmt = (value) => value.toFixed(0).padStart(6);

const folder = mkdtempSync(join(tmpdir(), 'tolami-import-bench-'));
// A message that blocks the window's main thread for seconds makes the watchdog end the page
// once the thread is free again: the roads are timed with a watchdog that waits 10 minutes.
const app = await launchApp({ folderToPick: folder, env: { TOLAMI_TEST_HANG_MS: '600000' } });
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
        const ms = await pageEval(session, timeVariant, variant, folder).catch((error) => {
          throw new Error(`${variant}, ${megabytes} MiB: ${error.message.split('\n')[0]}`);
        });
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
      const moved = variant === 'numbers message' ? 100 / 1024 : mb;
      const rate = `   ${(moved / (ms / 1000)).toFixed(moved < 1 ? 2 : 0)} MiB/s`;
      console.log(`  ${variant.padEnd(16)} ${fmt(ms)} ms   (${times[variant].map((t) => t.toFixed(0)).join(', ')})${rate}`);
    }
    console.log(`  the written file equals the bytes: ${written.equals(expected) ? 'yes' : 'NO'}`);
  }
} finally {
  await app.quit();
  rmSync(folder, { recursive: true, force: true });
}
process.exit(0);
