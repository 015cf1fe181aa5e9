// Opening a big project in the window through the web extension against the host's bundle
// stream, in the same window run (needs a test build and a display):
//   bench/window/extension.sh
// Env: TOLAMI_BUILD_DIR (default build-test), RUNS (default 3), SIZES (default "60,11": the
// scale of generated-project.mjs; 60 is 55 MB in 1,177 files, 11 is 10 MB).
//
// After one round that is not counted, each road is timed inside the page, from the ticket to
// the moment the page holds the project map, decoded by the page's own readProjectBundle:
//   stream      the bundle ticket, fetch of the tolami:// address, decode of the body
//   extension   the ticket, the extension's ArrayBuffer, decoded from a stream of one chunk
//               (what the page's loader does)
// and, to split the figures, the transport alone: the stream drained without decoding, and
// the extension's promise alone. The uncounted round compares the maps file by file.
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { median, projectPlan, writeProject } from './generated-project.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
process.env.TOLAMI_BUILD_DIR ||= join(root, 'build-test');
const { answerConfirms, frameEval, launchApp, openFolderThroughModal, pageEval, waitForFrameSignal, waitForPageSignal } =
  await import('../../tests/e2e/desktop-harness.js');

const runs = Number(process.env.RUNS || 3);
const sizes = (process.env.SIZES || '60,11').split(',').map(Number);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The page's own bundle decoder as one script that defines window.__benchBundle.
async function decoderScript() {
  const rolldownPath = createRequire(join(root, 'web/package.json')).resolve('rolldown');
  const { rolldown } = await import(rolldownPath);
  const bundle = await rolldown({ input: join(root, 'web/src/services/project-bundle.js') });
  const { output } = await bundle.generate({ format: 'iife', name: '__benchBundle' });
  return output[0].code;
}

// --- in the page -------------------------------------------------------------------------

// Runs one variant; resolves to { ms, files, bytes }. With `keep`, the map stays in
// window.__benchMaps for compareMaps.
async function timeVariant(variant, folderPath, keep) {
  const { readProjectBundle } = window.__benchBundle;
  const start = performance.now();
  let map;
  let bytes = 0;
  const address = await window.__TOLAMI_HOST__.invoke('bundle:ticket', { folderPath });
  if (variant === 'stream' || variant === 'stream drain') {
    const response = await fetch(new URL(address, 'tolami://app/'), { cache: 'no-store' });
    if (variant === 'stream') {
      map = await readProjectBundle(response.body);
    } else {
      const reader = response.body.getReader();
      for (let part = await reader.read(); !part.done; part = await reader.read()) bytes += part.value.byteLength;
    }
  } else {
    const buffer = await window.__tolamiReadBundle(address);
    bytes = buffer.byteLength;
    if (variant === 'extension') {
      const body = new ReadableStream({
        start(controller) {
          controller.enqueue(new Uint8Array(buffer));
          controller.close();
        },
      });
      map = await readProjectBundle(body);
    }
  }
  const ms = performance.now() - start;
  window.__benchMaps ??= {};
  if (map && keep) window.__benchMaps[variant] = map;
  return { ms, files: map?.size, bytes };
}

// Compares every variant's map with the stream's; resolves to a list of differences.
async function compareMaps() {
  const maps = window.__benchMaps;
  const reference = maps.stream;
  const differences = [];
  for (const [variant, map] of Object.entries(maps)) {
    if (map === reference) continue;
    if ([...map.keys()].join('\n') !== [...reference.keys()].join('\n')) differences.push(`${variant}: other paths`);
    for (const [path, value] of reference) {
      const other = map.get(path);
      if (typeof value === 'string') {
        if (value !== other) differences.push(`${variant}: ${path} text`);
      } else {
        const [a, b] = await Promise.all([value.arrayBuffer(), other.arrayBuffer()]);
        const same = a.byteLength === b.byteLength && new Uint8Array(a).every((byte, i) => byte === new Uint8Array(b)[i]);
        if (!same || value.type !== other.type) differences.push(`${variant}: ${path} bytes`);
      }
    }
  }
  window.__benchMaps = {};
  return differences;
}

// What the previewed page (the preview frame, in an origin of its own) can reach of the
// extension's functions: its own window's, and the app page's through top.
function frameReach() {
  let top;
  try {
    top = typeof window.top.__tolamiReadBundle;
  } catch {
    top = 'out of reach';
  }
  return { own: typeof window.__tolamiReadBundle, top };
}

// --- the run -----------------------------------------------------------------------------

const variants = ['stream', 'extension', 'stream drain', 'extension call'];
const fmt = (value) => value.toFixed(0).padStart(6);
const decoder = await decoderScript();

// One window: opens the project through the page, then times every variant in rounds.
async function windowRun(folder, plan) {
  const app = await launchApp({ folderToPick: folder });
  const { session } = app;
  try {
    await answerConfirms(session, true);
    // The page's own opening grants the folder (the ticket needs that) and warms the cache.
    await openFolderThroughModal(session);
    await waitForPageSignal(session, () => document.querySelector('#file-list .file-item.active'), { timeout: 60000 });
    const type = await pageEval(
      session,
      (source) => {
        (0, eval)(source);
        return typeof window.__tolamiReadBundle;
      },
      decoder,
    );
    if (type !== 'function') throw new Error(`the extension is not loaded (__tolamiReadBundle is ${type})`);
    await sleep(3000);

    const times = Object.fromEntries(variants.map((variant) => [variant, []]));
    const differences = [];
    // Round 0 warms the page's code up and compares the maps; it is not counted. The counted
    // rounds keep no map, as the page's own loader replaces the old one.
    for (let run = 0; run <= runs; run++) {
      // Alternating the order, so that neither road always runs on a freshly collected heap.
      const order = run % 2 ? [...variants].reverse() : variants;
      for (const variant of order) {
        const result = await pageEval(session, timeVariant, variant, folder, run === 0);
        if (result.files != null && result.files !== plan.length) {
          throw new Error(`${variant}: ${result.files} files instead of ${plan.length}`);
        }
        await sleep(300);
        if (run === 0) continue;
        times[variant].push(result.ms);
      }
      if (run === 0) differences.push(...(await pageEval(session, compareMaps)));
    }
    await waitForFrameSignal(session, () => document.readyState === 'complete');
    const reach = await frameEval(session, frameReach);
    return { times, differences, reach };
  } finally {
    await app.quit();
  }
}

for (const megabytes of sizes) {
  const folder = mkdtempSync(join(tmpdir(), `tolami-extension-${megabytes}-`));
  try {
    writeProject(folder, megabytes);
    const plan = projectPlan(megabytes);
    const bytes = plan.reduce((sum, [, size]) => sum + size, 0);
    let measured;
    for (let failures = 0; !measured && failures < 3; ) {
      try {
        measured = await windowRun(folder, plan);
      } catch (error) {
        console.log(`  window run failed (${error.message.split('\n')[0]}); again`);
        failures++;
      }
    }
    if (!measured) {
      console.log(`project of ${(bytes / 1e6).toFixed(1)} MB: no window run finished`);
      continue;
    }
    const { times, differences, reach } = measured;

    console.log(`project of ${(bytes / 1e6).toFixed(1)} MB, ${plan.length} files: ms from the call to the page's map (median of ${runs}; runs)`);
    const streamMs = median(times.stream);
    for (const variant of variants) {
      const ratio = variant === 'stream' ? '' : `  ratio to stream ${(median(times[variant]) / streamMs).toFixed(2)}`;
      console.log(`  ${variant.padEnd(22)} ${fmt(median(times[variant]))} ms   (${times[variant].map((ms) => ms.toFixed(0)).join(', ')})${ratio}`);
    }
    console.log(`  maps equal to the stream's: ${differences.length === 0 ? 'yes' : differences.slice(0, 5).join('; ')}`);
    console.log(`  the preview frame: own global ${reach.own}, top's ${reach.top}`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
process.exit(0);
