// The browser road in Safari's engine: the page served from 127.0.0.1 in WebKitGTK's
// MiniBrowser, driven by WebKitWebDriver (webkit-harness.js). There is no folder chooser, as
// in Safari: an example or a ZIP opens in memory, as an uploaded folder does; edits are
// saved as drafts, and the work leaves as the ZIP download, which opens back as a project.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWebKitPage } from './webkit-harness.js';
import { clickElement, pageEval, waitForFrameSignal } from './webdriver-session.js';
import { keys, typeKeys, until, windowEditorText, windowTypeAtEnd } from './window-steps.js';
import { cp949Zip, messages, startedChecks, starterProjects, topFolderZip, troubleEntries } from './new-project-cases.js';
import { downloadProjectZip, goHome, isShown, openZipFromDisk, previewBodyText, startExample } from './webkit-steps.js';
import { readZip } from './zip-reader.js';

const uploadNotice =
  '이 브라우저에서는 폴더에 바로 저장할 수 없어요. 고친 내용은 이 브라우저에 보관되니, 다 만들면 [ZIP 압축]으로 내려받으세요. 폴더에 바로 저장하려면 Chrome, Edge 또는 Whale에서 열어 주세요.';

let scratch;
before(() => {
  scratch = mkdtempSync(join(tmpdir(), 'tolami-webkit-road-'));
});
after(() => rmSync(scratch, { recursive: true, force: true }));

async function withWebKit(options, fn) {
  const webkit = await openWebKitPage(options);
  try {
    return await fn(webkit);
  } finally {
    await webkit.close();
  }
}

const zipEntries = async (bytes) =>
  Object.fromEntries((await readZip(bytes)).filter((entry) => !entry.directory).map((entry) => [entry.name, entry.bytes.toString('hex')]));

test("MiniBrowser: the worker controls the page, no folder chooser, and the origin-private file system keeps a file across the browser's restart", async () => {
  const dataHome = join(scratch, 'restart');
  const first = await openWebKitPage({ dataHome });
  const { server } = first;
  try {
    const found = await pageEval(first.session, async () => {
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle('kept.txt', { create: true });
      const writable = await handle.createWritable();
      await writable.write('남아 있어요');
      await writable.close();
      return {
        controlled: Boolean(navigator.serviceWorker.controller),
        chooser: typeof window.showDirectoryPicker,
        userAgent: navigator.userAgent,
      };
    });
    assert.deepEqual({ ...found, userAgent: /AppleWebKit\/[\d.]+ .*Safari\//.test(found.userAgent) }, {
      controlled: true,
      chooser: 'undefined',
      userAgent: true,
    });
    await first.close();

    const second = await openWebKitPage({ dataHome, server });
    try {
      const kept = await pageEval(second.session, async () => {
        const root = await navigator.storage.getDirectory();
        return (await (await root.getFileHandle('kept.txt')).getFile()).text();
      });
      assert.equal(kept, '남아 있어요');
    } finally {
      await second.close();
    }
  } finally {
    await first.close();
    await server.close();
  }
});

test('each example opens in memory on index.html and runs in the preview without a word in the console', async () => {
  await withWebKit({}, async ({ session }) => {
    for (const { id } of starterProjects) {
      await startExample(session, id);
      assert.equal(await pageEval(session, () => document.getElementById('project-title').textContent), messages.examples[id].title);
      assert.equal(await isShown(session, '#uploaded-folder-notice'), true, `${id}: the upload road's notice`);
      await waitForFrameSignal(session, startedChecks[id], { timeout: 20000 });
      assert.deepEqual(await pageEval(session, troubleEntries), [], `${id}: the console stays quiet`);
      await goHome(session);
    }
  });
});

test('an example edited with real keys and saved with Ctrl+S shows the edit; its ZIP download opens back into the same bytes', async () => {
  await withWebKit({}, async ({ session, downloads }) => {
    await startExample(session, 'about-me');
    assert.equal(await pageEval(session, () => document.getElementById('uploaded-folder-notice').textContent), uploadNotice);
    await clickElement(session, '#btn-toggle-edit');
    await windowTypeAtEnd(session, '\n<p>사파리에서 고쳤어요</p>');
    await typeKeys(session, [[keys.control, 's']]);
    await until(async () => (await previewBodyText(session)).includes('사파리에서 고쳤어요'), 'the preview showing the edit', 20000);
    const edited = await windowEditorText(session);
    assert.ok(edited.endsWith('<p>사파리에서 고쳤어요</p>'));
    // Nothing can be written to a folder: the edit stays unsaved, kept in its draft.
    assert.equal(await pageEval(session, () => document.getElementById('btn-save-file').textContent), '저장*');

    const first = await downloadProjectZip(session, downloads);
    assert.equal(first.name, `${messages.examples['about-me'].title}.zip`);
    const files = await zipEntries(first.bytes);
    assert.equal(Buffer.from(files['index.html'], 'hex').toString(), edited);

    assert.equal(await goHome(session, { leaveUnsaved: true }), messages.leaveWithUnsaved);
    const handedIn = join(scratch, first.name);
    writeFileSync(handedIn, first.bytes);
    await openZipFromDisk(session, handedIn);
    assert.equal(await pageEval(session, () => document.getElementById('project-title').textContent), messages.examples['about-me'].title);
    assert.equal(await windowEditorText(session), edited);
    await until(async () => (await previewBodyText(session)).includes('사파리에서 고쳤어요'), 'the reopened preview', 20000);
    const again = await downloadProjectZip(session, downloads);
    assert.deepEqual(await zipEntries(again.bytes), files);
  });
});

test("a teacher's ZIP opens as a project: its one top folder becomes the project, CP949 names come out in Korean", async () => {
  await withWebKit({}, async ({ session, downloads }) => {
    for (const zip of [topFolderZip, cp949Zip]) {
      const path = join(scratch, zip.fileName);
      writeFileSync(path, zip.bytes);
      await openZipFromDisk(session, path);
      assert.equal(await pageEval(session, () => document.getElementById('project-title').textContent), zip.name);
      const expected = Object.fromEntries(Object.entries(zip.files).map(([name, data]) => [name, Buffer.from(data).toString('hex')]));
      assert.deepEqual(await zipEntries((await downloadProjectZip(session, downloads)).bytes), expected);
      await goHome(session);
    }
  });
});
