// The browser road in Safari's engine: the page served from 127.0.0.1 in WebKitGTK's
// MiniBrowser, driven by WebKitWebDriver (webkit-harness.js). There is no folder chooser, as
// in Safari: an example or a ZIP is kept in the app's own storage (the origin-private file
// system), saved there, listed with its card, opened again after a reload and after the
// browser's restart, backed up and restored, handed in as a ZIP that opens back as a new
// project (app-storage-steps.js's road, shared with Chromium). Where the storage keeps
// nothing (MiniBrowser's own ephemeral session) the project lives in memory and leaves as the
// ZIP download.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWebKitPage } from './webkit-harness.js';
import { pageEval, waitForFrameSignal } from './webdriver-session.js';
import { keys, typeKeys, until, windowEditorText } from './window-steps.js';
import { cp949Zip, messages, startedChecks, starterProjects, topFolderZip, troubleEntries } from './new-project-cases.js';
import { downloadProjectZip, goHome, isShown, openZipFromDisk, previewBodyText, startExample, typeAtEnd, unlockEditing, webkitRoad } from './webkit-steps.js';
import { editorShows, keptBadge, keptRoad, readKeptProjects } from './app-storage-steps.js';
import { answerDraftsOffer, readDraftsOffer } from './drafts-offer-steps.js';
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

// In the page: whether the drafts store holds a draft of `path` (of any project).
function draftKept(path) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('TolamiSchoolDB');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const keys = request.result.transaction('drafts').objectStore('drafts').getAllKeys();
      keys.onsuccess = () => {
        request.result.close();
        resolve(keys.result.some((key) => String(key).endsWith(`:draft:${path}`)));
      };
    };
  });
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

test('each example is kept in the app, opens on index.html and runs in the preview without a word in the console', async () => {
  await withWebKit({}, async ({ session }) => {
    for (const { id, files } of starterProjects) {
      await startExample(session, id);
      const title = messages.examples[id].title;
      assert.equal(await pageEval(session, () => document.getElementById('project-title').textContent), title);
      assert.equal(await isShown(session, '#uploaded-folder-notice'), false, `${id}: no memory road's notice`);
      await waitForFrameSignal(session, startedChecks[id], { timeout: 20000 });
      assert.deepEqual(await pageEval(session, troubleEntries), [], `${id}: the console stays quiet`);
      const kept = (await pageEval(session, readKeptProjects)).find((project) => project.name === title);
      assert.deepEqual(kept?.files, Object.fromEntries(files), `${id}: kept as the example has it`);
      await goHome(session);
    }
  });
});

test("a starter kept in the app: saved, opened from its card after a reload and after the browser's restart, backed up and restored, a draft offered back, handed in as a ZIP that opens as a new project, deleted alone", async () => {
  const dataHome = join(scratch, 'kept-road');
  const quiz = Object.fromEntries(starterProjects.find(({ id }) => id === 'quiz').files);
  const first = `${quiz['index.html']}\n<p>사파리에서 고쳤어요</p>`;
  let webkit = await openWebKitPage({ dataHome, prompts: 'ignore' });
  const { server } = webkit;
  try {
    let road = webkitRoad(webkit);
    let kept = keptRoad(road);
    await kept.waitForCards([]);
    await kept.startFromExample('quiz');
    await kept.unlockEditing();
    await kept.typeAtEnd('\n<p>사파리에서 고쳤어요</p>');
    await kept.saveWithShortcut();
    await kept.waitForBadge(keptBadge);
    assert.equal(await kept.keptText('퀴즈', 'index.html'), first);
    await until(async () => (await previewBodyText(webkit.session)).includes('사파리에서 고쳤어요'), 'the preview showing the save', 20000);

    await kept.backUp(1);
    await kept.typeAtEnd('<p>둘째</p>');
    await kept.saveWithButton();
    await kept.waitFor(() => document.getElementById('btn-save-file').textContent === '저장', null, 'the second save');
    assert.equal(await kept.keptText('퀴즈', 'index.html'), `${first}<p>둘째</p>`);
    await kept.restore(1);
    assert.equal(await kept.keptText('퀴즈', 'index.html'), first);
    assert.equal(await windowEditorText(webkit.session), first);

    await kept.goHome();
    await kept.reload();
    await kept.waitForCards(['퀴즈']);
    await kept.openCard('퀴즈');
    await kept.waitFor(editorShows, 'index.html', 'the project open again');
    assert.equal(await windowEditorText(webkit.session), first);

    // An edit left unsaved comes back as a draft when the project opens after a reload (the
    // leave warning is WebDriver's to pass).
    await kept.unlockEditing();
    await kept.typeAtEnd('<p>초안</p>');
    await until(() => road.evaluate(draftKept, 'index.html'), 'the draft of index.html', 20000);
    await kept.reload();
    await kept.waitForCards(['퀴즈']);
    await kept.openCard('퀴즈');
    const offer = await kept.waitFor(readDraftsOffer, null, 'the drafts offer');
    assert.deepEqual(offer.files.map(({ file }) => file), ['index.html 되살리기']);
    await road.evaluate(answerDraftsOffer, null);
    await kept.waitFor(() => document.getElementById('btn-save-file').textContent === '저장', null, 'the draft dropped');
    assert.equal(await kept.keptText('퀴즈', 'index.html'), first, 'a draft is not saved');

    await kept.goHome();
    await kept.waitForCards(['퀴즈']);
    await kept.openCard('퀴즈');
    await kept.waitFor(editorShows, 'index.html', 'the project open again');
    const zip = await kept.downloadZip();
    const zipped = await zipEntries(Buffer.from(zip, 'base64'));
    assert.equal(Buffer.from(zipped['index.html'], 'hex').toString(), first);
    await kept.goHome();
    await kept.openZip('퀴즈.zip', zip);
    assert.equal(await pageEval(webkit.session, () => document.getElementById('project-title').textContent), '퀴즈 (2)');
    await kept.goHome();
    await kept.waitForCards(['퀴즈 (2)', '퀴즈']);
    await kept.deleteCard('퀴즈 (2)');
    await kept.waitForCards(['퀴즈']);
    // The restore and the deletion asked, and nothing else was said.
    const [restoreAsked, ...others] = road.dialogs();
    assert.ok(restoreAsked?.startsWith(messages.restoreQuestion(1, '', []).split('\n')[0]), restoreAsked);
    assert.deepEqual(others, [messages.keptDeleteQuestion('퀴즈 (2)')]);
    await webkit.close();

    // A new start of the browser, in the same data folder: the project is still there.
    webkit = await openWebKitPage({ dataHome, server, prompts: 'ignore' });
    road = webkitRoad(webkit);
    kept = keptRoad(road);
    await kept.waitForCards(['퀴즈']);
    await kept.openCard('퀴즈');
    await kept.waitFor(editorShows, 'index.html', 'the project open after the restart');
    assert.equal(await road.evaluate(() => window.monaco.editor.getEditors()[0].getModel().getValue()), first);
    const files = (await road.evaluate(readKeptProjects)).map(({ name, files }) => [name, files]);
    assert.deepEqual(files, [['퀴즈', { ...quiz, 'index.html': first }]]);
    assert.deepEqual(road.dialogs(), []);
  } finally {
    await webkit.close();
    await server.close();
  }
});

// WebKit lets a page open a window only while the click's user activation lasts, which an
// await of the storage ends (measured: window.open after getDirectory() in a click handler
// answers null); the card's run reads the project before it opens the window.
test("a kept project's card runs its page in a window of its own (opened in the click, before the storage is read)", async () => {
  await withWebKit({ prompts: 'ignore' }, async (webkit) => {
    const kept = keptRoad(webkitRoad(webkit));
    await kept.startFromExample('blank');
    await kept.goHome();
    await kept.waitForCards([messages.examples.blank.title]);
    const main = await webkit.session.getWindowHandle();
    await kept.runCard(messages.examples.blank.title);
    const opened = await until(async () => (await webkit.session.getWindowHandles()).find((handle) => handle !== main), 'the run window');
    await webkit.session.switchToWindow(opened);
    await until(async () => /virtual-server\/index\.html$/.test(await webkit.session.getUrl()), "the run window at the project's page");
  });
});

test("where the storage keeps nothing (MiniBrowser's ephemeral session) an example lives in memory: edited with real keys, saved as unsaved, its real ZIP download opens back into the same bytes", async () => {
  await withWebKit({ keepData: false }, async ({ session, downloads }) => {
    await startExample(session, 'about-me');
    assert.equal(await isShown(session, '#uploaded-folder-notice'), true);
    await unlockEditing(session);
    await typeAtEnd(session, '\n<p>사파리에서 고쳤어요</p>');
    await typeKeys(session, [[keys.control, 's']]);
    await until(async () => (await previewBodyText(session)).includes('사파리에서 고쳤어요'), 'the preview showing the edit', 20000);
    const edited = await windowEditorText(session);
    assert.ok(edited.endsWith('<p>사파리에서 고쳤어요</p>'));
    // Nothing can be written: the edit stays unsaved, kept in its draft.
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
