// Starting a new project in Chromium (the browser road, the folder chooser answered with an
// origin-private folder): every example written into a new folder inside the chosen one,
// opened on index.html and run in the preview without a console error or a finding of the
// page's checks; a teacher's ZIP opened through the button and by a drop, with its top
// folder, its CP949 names, its refused entries in one alert, a bomb refused, and the
// project's own ZIP download opened back into the same bytes. Where the browser has no
// folder chooser the project is kept in the app's storage (app-storage.test.js walks that road).
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import {
  closeSharedBrowser,
  fillOpfsFolder,
  listOpfsFolder,
  openFolderAndList,
  openPage,
  previewFrame,
  readOpfsFile,
  usePickerFolder,
} from './browser-harness.js';
import { waitForFrameLoad } from './preview-helpers.js';
import { waitFor, waitForEditorFile } from './editor-steps.js';
import { readKeptProjects } from './app-storage-steps.js';
import {
  bombZip,
  cp949Zip,
  messages,
  refusedZip,
  startedChecks,
  starterProjects,
  topFolderZip,
  troubleEntries,
} from './new-project-cases.js';

after(closeSharedBrowser);

async function withParentFolder(fn, { files = {}, options = {} } = {}) {
  const session = await openPage({ shared: true, ...options });
  try {
    await fillOpfsFolder(session.page, 'classes', files);
    await usePickerFolder(session.page, 'classes');
    await fn(session);
  } finally {
    await session.close();
  }
}

async function waitForOpened(page) {
  await page.waitForSelector('#workspace-view:not(.hidden)');
  await waitForEditorFile(page, 'index.html');
  await waitForFrameLoad(page);
}

async function goHome(page) {
  await page.click('#btn-back-home');
  await page.waitForSelector('#home-view:not(.hidden)');
}

async function startExample(page, id) {
  await page.click('#btn-start-example');
  await page.click(`.example-card[data-example="${id}"]`);
}

test('each example becomes a new folder inside the chosen one, opens on index.html and runs without a word in the console', async () => {
  await withParentFolder(
    async ({ page, logs }) => {
      assert.equal(await page.locator('#example-gallery .example-card').count(), 0, 'the gallery is drawn when first opened');
      await page.click('#btn-start-example');
      assert.equal(await page.getAttribute('#btn-start-example', 'aria-expanded'), 'true');
      assert.deepEqual(
        await page.$$eval('#example-gallery .example-card .example-card-title', (titles) => titles.map((t) => t.textContent)),
        starterProjects.map(({ id }) => messages.examples[id].title),
      );
      await page.click('#btn-start-example');
      for (const { id, files } of starterProjects) {
        const folder = messages.examples[id].title;
        await startExample(page, id);
        await waitForOpened(page);
        assert.equal(await page.textContent('#project-title'), id === 'quiz' ? `${folder} (2)` : folder);
        const frame = await previewFrame(page);
        await frame.waitForFunction(startedChecks[id]);
        assert.deepEqual(await page.evaluate(troubleEntries), [], `${id}: the console stays quiet`);
        const written = id === 'quiz' ? `${folder} (2)` : folder;
        for (const [path, text] of files) {
          const bytes = await readOpfsFile(page, 'classes', `${written}/${path}`);
          assert.ok(bytes?.equals(Buffer.from(text)), `${id}: ${path} is written as the example has it`);
        }
        await goHome(page);
      }
      assert.equal((await readOpfsFile(page, 'classes', '퀴즈/index.html')).toString(), 'mine', 'the folder already there is untouched');
      assert.deepEqual(logs.filter((entry) => entry.type === 'error' || entry.type === 'pageerror'), []);
    },
    { files: { '퀴즈/index.html': 'mine' } },
  );
});

test('cancelling the folder chooser leaves the pupil on the home view with nothing made', async () => {
  await withParentFolder(async ({ page, dialogs }) => {
    await usePickerFolder(page, null);
    await startExample(page, 'blank');
    await page.waitForSelector('#example-gallery.hidden', { state: 'attached' });
    assert.equal(await page.isVisible('#home-view'), true);
    assert.deepEqual(await listOpfsFolder(page, 'classes'), []);
    assert.deepEqual(dialogs, []);
  });
});

async function expectProject(page, folder, files) {
  await waitForOpened(page);
  assert.equal(await page.textContent('#project-title'), folder);
  assert.deepEqual(await listOpfsFolder(page, 'classes').then((paths) => paths.filter((p) => p.startsWith(`${folder}/`))), Object.keys(files).map((path) => `${folder}/${path}`).sort());
  for (const [path, content] of Object.entries(files)) {
    const bytes = await readOpfsFile(page, 'classes', `${folder}/${path}`);
    assert.ok(bytes?.equals(Buffer.from(content)), `${folder}/${path} holds the archive's bytes`);
  }
}

const zipPayload = (zip) => ({ name: zip.fileName, mimeType: 'application/zip', buffer: zip.bytes });

test('a ZIP with one top folder, chosen with the button, becomes that folder', async () => {
  await withParentFolder(async ({ page, dialogs }) => {
    const chooser = page.waitForEvent('filechooser');
    await page.click('#btn-open-zip');
    await (await chooser).setFiles(zipPayload(topFolderZip));
    await expectProject(page, topFolderZip.name, topFolderZip.files);
    assert.deepEqual(dialogs, []);
  });
});

test('a ZIP dropped on the home view opens, its CP949 names in Korean', async () => {
  await withParentFolder(async ({ page }) => {
    await page.evaluate(
      ({ name, base64 }) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], name, { type: 'application/zip' }));
        document.getElementById('home-view').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      },
      { name: cp949Zip.fileName, base64: cp949Zip.bytes.toString('base64') },
    );
    await expectProject(page, cp949Zip.name, cp949Zip.files);
  });
});

test('refused entries are listed in one alert and the rest opens; a bomb is refused with nothing made', async () => {
  await withParentFolder(async ({ page, dialogs }) => {
    await page.setInputFiles('#zip-file-input', zipPayload(refusedZip));
    await expectProject(page, refusedZip.name, refusedZip.files);
    assert.equal(dialogs.length, 1, JSON.stringify(dialogs));
    for (const name of refusedZip.refused) assert.ok(dialogs[0].message.includes(`- ${name}: `), `${name} is listed`);
    assert.match(dialogs[0].message, /나머지 파일 2개로/);
    await goHome(page);

    await page.setInputFiles('#zip-file-input', zipPayload(bombZip));
    await waitFor(async () => dialogs.length === 2, 'the bomb refused');
    assert.equal(dialogs[1].message, messages.zipLooksLikeBomb);
    assert.equal(await page.isVisible('#home-view'), true);
    assert.deepEqual((await listOpfsFolder(page, 'classes')).filter((path) => path.startsWith('bomb')), []);
  });
});

test("the project's own ZIP download opens back into the same files, byte for byte", async () => {
  const png = Uint8Array.from({ length: 256 }, (_, index) => index);
  const original = {
    'index.html': '<h1>쿠키</h1>\n<img src="img/a.png" alt="">',
    'css/style.css': 'h1 { color: red; }',
    'js/game.js': 'console.log("점수");',
    '노트.txt': '한글',
    'img/a.png': png,
  };
  await withParentFolder(async ({ page }) => {
    await openFolderAndList(page, 'cookie', original);
    const download = page.waitForEvent('download');
    await page.click('#btn-download-zip');
    const done = await download;
    const bytes = await readFile(await done.path());
    await goHome(page);
    await usePickerFolder(page, 'classes');
    await page.setInputFiles('#zip-file-input', { name: done.suggestedFilename(), mimeType: 'application/zip', buffer: bytes });
    await expectProject(page, 'cookie', original);
  });
});

test("without a folder chooser an example is kept in the app's storage", async () => {
  const session = await openPage({ shared: true });
  const { page } = session;
  try {
    // The page reads whether the chooser exists once, at start-up.
    await page.addInitScript(() => {
      delete window.showDirectoryPicker;
    });
    await page.reload();
    await page.waitForSelector('html[data-page-ready]');
    await startExample(page, 'quiz');
    await waitForOpened(page);
    const frame = await previewFrame(page);
    await frame.waitForFunction(startedChecks.quiz);
    assert.equal(await page.isVisible('#uploaded-folder-notice'), false);
    const kept = await page.evaluate(readKeptProjects);
    assert.deepEqual(kept.map(({ name, files }) => [name, files]), [[messages.examples.quiz.title, Object.fromEntries(starterProjects.find(({ id }) => id === 'quiz').files)]]);
    assert.deepEqual(await page.evaluate(troubleEntries), []);
  } finally {
    await session.close();
  }
});
