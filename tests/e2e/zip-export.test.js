// ZIP export in Chromium: the archive, read back with an independent ZIP reader, holds the
// project files from memory with their bytes under the folder's name; before any project
// only index.html downloads; the library is found even with the editor's module loader on
// the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { forgetKeptFile, pageSettled, withPage } from './browser-harness.js';
import { readZip } from './zip-reader.js';
import { badge, editorText, openProjectFolder, typeAtEnd, waitFor } from './editor-steps.js';

// Every byte value once, so that any text decoding on the way shows.
const png = Uint8Array.from({ length: 256 }, (_, index) => index);
const mp3 = Uint8Array.from([0x49, 0x44, 0x33, 0x04, 0x00, 0xff, 0xfb, 0x90, 0xc3, 0x28]);
const woff = Uint8Array.from([0x77, 0x4f, 0x46, 0x46, 0xef, 0xbb, 0xbf, 0x80]);

const project = {
  'index.html': '<h1>쿠키 게임</h1>\n<script src="js/game.js"></script>',
  'css/style.css': 'h1 { color: #ea580c; }',
  'js/game.js': 'console.log("점수", 3);',
  '노트.txt': '한글 이름 파일',
  'img/icons/logo.png': png,
  'sounds/pop.mp3': mp3,
  'fonts/round.woff': woff,
  // left out by the loader, so never in the archive
  '.env': 'SECRET=1',
  'node_modules/lib/index.js': 'module.exports = 1;',
  'README': 'no extension',
};
const archived = Object.keys(project).filter(
  (path) => !['.env', 'node_modules/lib/index.js', 'README'].includes(path),
);

async function downloadFrom(page, click) {
  const download = page.waitForEvent('download');
  await click();
  const done = await download;
  return { name: done.suggestedFilename(), bytes: await readFile(await done.path()) };
}

const jszipScripts = (page) =>
  page.evaluate(() => document.querySelectorAll('script[src$="/jszip.min.js"]').length);

test('before any project the button downloads index.html alone, without loading the library', async () => {
  await withPage(async ({ page }) => {
    const file = await downloadFrom(page, () =>
      page.evaluate(() => document.getElementById('btn-download-zip').click()),
    );
    assert.equal(file.name, 'index.html');
    assert.equal(file.bytes.length, 0);
    assert.equal(await jszipScripts(page), 0);
  });
});

test('the archive holds the files from memory with their bytes, folders kept, named after the folder', async () => {
  await withPage(async (session) => {
    const { page, logs } = session;
    await openProjectFolder(session, 'cookie-game', project);
    // The trap: the editor's module loader is on the page and announces itself to
    // libraries that look for one.
    assert.equal(
      await page.evaluate(() => typeof define === 'function' && Boolean(define.amd)),
      true,
      'the editor has loaded its module loader',
    );
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '<p>저장 안 한 줄</p>');
    await waitFor(async () => (await page.textContent('#btn-save-file')) === '저장*', 'the edit');
    const edited = await editorText(page);
    const badgeBefore = await badge(page);

    const file = await downloadFrom(page, () => page.click('#btn-download-zip'));
    assert.equal(file.name, 'cookie-game.zip');
    const entries = await readZip(file.bytes);
    const files = entries.filter((entry) => !entry.directory);
    assert.deepEqual(files.map((entry) => entry.name).sort(), [...archived].sort());
    for (const entry of files) {
      const expected = entry.name === 'index.html' ? edited : project[entry.name];
      assert.ok(
        entry.bytes.equals(Buffer.from(expected)),
        `${entry.name}: expected ${Buffer.from(expected).toString('hex')}, got ${entry.bytes.toString('hex')}`,
      );
    }
    assert.ok(edited.includes('저장 안 한 줄'), 'the unsaved edit is in the archive');
    for (const folder of entries.filter((entry) => entry.directory)) {
      assert.ok(
        files.some((entry) => entry.name.startsWith(folder.name)),
        `folder ${folder.name} holds a file`,
      );
    }
    assert.ok(entries.some((entry) => entry.name === 'img/icons/'), 'nested folders are kept');

    // Once the export has ended the badge shows what it showed before.
    assert.deepEqual(await badge(page), badgeBefore);
    // The module loader is left as it was.
    assert.equal(
      await page.evaluate(() => {
        const descriptor = Object.getOwnPropertyDescriptor(define, 'amd');
        return 'value' in descriptor && Boolean(descriptor.value);
      }),
      true,
    );

    // The library stays loaded: a second export builds at once from the current memory.
    const again = await downloadFrom(page, () => page.click('#btn-download-zip'));
    assert.equal(again.name, 'cookie-game.zip');
    assert.deepEqual(
      (await readZip(again.bytes)).map((entry) => entry.name),
      entries.map((entry) => entry.name),
    );
    assert.equal(await jszipScripts(page), 1);
    assert.deepEqual(
      logs.filter((entry) => entry.type === 'pageerror' || entry.text.includes('ZIP')),
      [],
    );
  });
});

test('while the library loads the badge says saving; a failed load downloads nothing, two presses download twice', async () => {
  await withPage(async (session) => {
    const { page, context } = session;
    // Each request for the library waits for the test to let it fail or go through; the
    // service worker, which keeps the library, asks the network for it once it has lost it
    // (its requests are routed by the context).
    let release;
    let held;
    const hold = () => (held = new Promise((resolve) => (release = resolve)));
    hold();
    await forgetKeptFile(page, '/jszip.min.js');
    await context.route('**/jszip.min.js', async (route) => {
      const outcome = await held;
      if (outcome === 'fail') await route.abort();
      else await route.continue();
    });
    await openProjectFolder(session, 'offline', { 'index.html': '<p>hi</p>' });
    const badgeBefore = await badge(page);
    const downloads = [];
    page.on('download', (download) => downloads.push(download));
    const badgeReturned = () =>
      waitFor(
        async () => JSON.stringify(await badge(page)) === JSON.stringify(badgeBefore),
        'the badge to return',
      );

    await page.click('#btn-download-zip');
    await waitFor(async () => (await jszipScripts(page)) === 1, 'the script element');
    assert.equal((await badge(page)).text, ' 파일 저장 중...');
    release('fail');
    await badgeReturned();
    await pageSettled(page);
    assert.equal(downloads.length, 0);
    assert.deepEqual(session.dialogs, [], 'a library that does not load is not reported');

    // A second press while the library is still loading appends its own script element, and
    // each load builds and downloads the archive.
    hold();
    await page.click('#btn-download-zip');
    await page.click('#btn-download-zip');
    await waitFor(async () => (await jszipScripts(page)) === 3, 'two more script elements');
    assert.equal((await badge(page)).text, ' 파일 저장 중...');
    release('load');
    await waitFor(() => downloads.length === 2, 'two downloads');
    assert.deepEqual(
      downloads.map((download) => download.suggestedFilename()),
      ['offline.zip', 'offline.zip'],
    );
    await badgeReturned();
    assert.deepEqual(session.logs.filter((entry) => entry.type === 'pageerror'), []);
  });
});
