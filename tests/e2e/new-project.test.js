// Starting a new project, on both roads: every example written into a new folder inside the
// folder the pupil chooses (numbered when its name is taken, nothing already there touched),
// opened on index.html and run in the preview without a console error or a finding of the
// page's checks; a teacher's ZIP opened through "ZIP 파일 열기" and by a drop, with its top
// folder, its CP949 names, its refused entries in one alert, a bomb refused with nothing made,
// and the project's own ZIP download opened back into the same bytes; a cancelled choice
// makes nothing. The roads differ only in how a folder is chosen (the window: the host's
// new-project dialog, answered through its test seam, makes the folder; the browser: the
// folder chooser answers with an origin-private folder, in which the page makes it) and in
// how a ZIP file reaches the page's file input (`roadSteps`). Where the browser has no folder
// chooser the example is kept in the app's storage (app-storage.test.js walks that road on).

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { usePickerFolder } from './browser-harness.js';
import { dropZip, readKeptProjects } from './app-storage-steps.js';
import { onEachRoad, onRoad } from './roads.js';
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
import { buildZip } from '../../web/tests/fixtures/zip-builder.js';

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

// What differs between the roads: a ZIP file set on the input behind "ZIP 파일 열기", and a
// home view whose folder choice is cancelled.
const roadSteps = {
  browser: {
    // The button's own file chooser, answered as a pupil picks the file.
    async chooseZip(project, { fileName, bytes }) {
      const chooser = project.page.waitForEvent('filechooser');
      await project.click('#btn-open-zip');
      await (await chooser).setFiles({ name: fileName, mimeType: 'application/zip', buffer: Buffer.from(bytes) });
    },
    async openCancelling(road) {
      const project = await road.openHome('cancelled', {});
      await usePickerFolder(project.page, null);
      return project;
    },
  },
  window: {
    // WebDriver sets a file on the input itself (the host's chooser is not driven).
    async chooseZip(project, { fileName, bytes }) {
      const file = join(project.scratch, fileName);
      writeFileSync(file, bytes);
      const input = await project.session.findElement('css selector', '#zip-file-input');
      await project.session.elementSendKeys(input[elementKey], file);
    },
    openCancelling: (road) => road.openHome('cancelled', {}, { launch: { folderToPick: '' } }),
  },
};

// The block's tests share one project: each reads the dialogs shown since it began.
// -> shown() -> [{ type, message }] answered since the call; shown.waitFor(n) -> the n-th of them
function dialogsFromNow(project) {
  const from = project.dialogs().length;
  const shown = () => project.dialogs().slice(from);
  shown.waitFor = (count) => project.waitForDialog(from + count);
  return shown;
}

const dropOnHome = (project, { fileName, bytes }) => project.evaluate(dropZip, { fileName, base64: Buffer.from(bytes).toString('base64') });

async function waitForOpened(project, title) {
  await project.waitFor(
    (title) =>
      !document.getElementById('workspace-view').classList.contains('hidden') &&
      document.getElementById('project-title').textContent === title &&
      Boolean(window.monaco?.editor.getEditors()[0]?.getModel()) &&
      document.getElementById('active-tab-name').textContent === 'index.html',
    { args: [title] },
  );
}

async function goHome(project) {
  await project.click('#btn-back-home');
  await project.waitFor(() => !document.getElementById('home-view').classList.contains('hidden'));
}

const homeShown = (project) => project.evaluate(() => !document.getElementById('home-view').classList.contains('hidden'));

// The project `folder` inside the chosen one is open and holds exactly `files`, byte for byte.
async function expectProject(project, folder, files) {
  await waitForOpened(project, folder);
  const listed = (await project.listFiles()).filter((path) => path.startsWith(`${folder}/`));
  assert.deepEqual(listed, Object.keys(files).map((path) => `${folder}/${path}`).sort());
  for (const [path, content] of Object.entries(files)) {
    const bytes = await project.readBytes(`${folder}/${path}`);
    assert.ok(bytes?.equals(Buffer.from(content)), `${folder}/${path} holds the archive's bytes`);
  }
}

onEachRoad('new project', (road) => {
  const steps = roadSteps[road.name];
  let project;

  before(async () => {
    project = await road.openHome('classes', { '퀴즈/index.html': 'mine' });
  });
  after(() => project?.close());

  test('each example becomes a new folder inside the chosen one, opens on index.html and runs without a word in the console', async () => {
    const shown = dialogsFromNow(project);
    const cards = () => project.evaluate(() => [...document.querySelectorAll('#example-gallery .example-card .example-card-title')].map((title) => title.textContent));
    assert.deepEqual(await cards(), [], 'the gallery is drawn when first opened');
    await project.click('#btn-start-example');
    assert.equal(await project.evaluate(() => document.getElementById('btn-start-example').getAttribute('aria-expanded')), 'true');
    assert.deepEqual(await cards(), starterProjects.map(({ id }) => messages.examples[id].title));
    await project.click('#btn-start-example');

    for (const { id, files } of starterProjects) {
      // The quiz's folder is there already: the new one is numbered.
      const folder = id === 'quiz' ? `${messages.examples[id].title} (2)` : messages.examples[id].title;
      await project.click('#btn-start-example');
      await project.click(`.example-card[data-example="${id}"]`);
      await waitForOpened(project, folder);
      await project.waitForFrame(startedChecks[id]);
      assert.deepEqual(await project.evaluate(troubleEntries), [], `${id}: the console stays quiet`);
      assert.deepEqual(
        (await project.listFiles()).filter((path) => path.startsWith(`${folder}/`)),
        files.map(([path]) => `${folder}/${path}`).sort(),
      );
      for (const [path, text] of files) {
        assert.ok((await project.readBytes(`${folder}/${path}`))?.equals(Buffer.from(text)), `${id}: ${path} is written as the example has it`);
      }
      await goHome(project);
    }
    assert.equal(await project.readFile(`${messages.examples.quiz.title}/index.html`), 'mine', 'the folder already there is untouched');
    await project.settled();
    assert.deepEqual(shown(), []);
    if (road.name === 'browser') {
      assert.deepEqual(project.session.logs.filter((entry) => entry.type === 'error' || entry.type === 'pageerror'), []);
    }
  });

  test('a ZIP with one top folder becomes that folder; CP949 names come out Korean, chosen or dropped', async () => {
    const shown = dialogsFromNow(project);
    const cases = [
      { zip: topFolderZip, open: steps.chooseZip, folder: topFolderZip.name },
      { zip: cp949Zip, open: steps.chooseZip, folder: cp949Zip.name },
      { zip: cp949Zip, open: dropOnHome, folder: `${cp949Zip.name} (2)` },
    ];
    for (const { zip, open, folder } of cases) {
      await open(project, zip);
      await expectProject(project, folder, zip.files);
      await goHome(project);
    }
    await project.settled();
    assert.deepEqual(shown(), []);
  });

  test('refused entries are listed in one alert and the rest opens; a bomb is refused with nothing made', async () => {
    const shown = dialogsFromNow(project);
    await steps.chooseZip(project, refusedZip);
    await expectProject(project, refusedZip.name, refusedZip.files);
    await shown.waitFor(1);
    await project.settled();
    assert.deepEqual(shown().map(({ type }) => type), ['alert'], JSON.stringify(shown()));
    const alerts = shown().map(({ message }) => message);
    for (const name of refusedZip.refused) assert.ok(alerts[0].includes(messages.zipEntryLine(name, '')), `${name} is listed`);
    const keptLine = messages.zipEntriesRefused([], Object.keys(refusedZip.files).length).split('\n').at(-1);
    assert.ok(alerts[0].endsWith(keptLine), alerts[0]);
    assert.equal(await project.readBytes('escape.html'), null, 'nothing is written beside the project');
    await goHome(project);

    const bombShown = dialogsFromNow(project);
    await steps.chooseZip(project, bombZip);
    await bombShown.waitFor(1);
    await project.settled();
    assert.deepEqual(bombShown(), [{ type: 'alert', message: messages.zipLooksLikeBomb }]);
    assert.equal(await homeShown(project), true);
    assert.deepEqual((await project.listFiles()).filter((path) => path.startsWith('bomb')), []);
  });

  test("the project's own ZIP download opens back into the same files, byte for byte", async () => {
    const shown = dialogsFromNow(project);
    const original = {
      'index.html': '<h1>쿠키</h1>\n<img src="img/a.png" alt="">',
      'css/style.css': 'h1 { color: red; }',
      'js/game.js': 'console.log("점수");',
      '노트.txt': '한글',
      'img/a.png': Uint8Array.from({ length: 256 }, (_, index) => index),
    };
    const handedOut = { fileName: 'cookie.zip', bytes: buildZip(Object.entries(original).map(([name, data]) => ({ name, data, deflate: true }))) };
    await steps.chooseZip(project, handedOut);
    await expectProject(project, 'cookie', original);
    const bytes = await project.download('#btn-download-zip', 'cookie.zip');
    await goHome(project);
    await steps.chooseZip(project, { fileName: 'cookie.zip', bytes });
    await expectProject(project, 'cookie (2)', original);
    await project.settled();
    assert.deepEqual(shown(), []);
  });
});

onEachRoad('new project, the folder choice cancelled', (road) => {
  test('cancelling the folder choice leaves the pupil on the home view with nothing made', async () => {
    const project = await roadSteps[road.name].openCancelling(road);
    try {
      await project.click('#btn-start-example');
      await project.click('.example-card[data-example="blank"]');
      await project.waitFor(() => document.getElementById('example-gallery').classList.contains('hidden'));
      // The choice has been answered once the page is quiet (the host's dialog is a request).
      await project.settled();
      assert.equal(await homeShown(project), true);
      assert.deepEqual(await project.listFiles(), []);
      assert.deepEqual(project.dialogs(), []);
    } finally {
      await project.close();
    }
  });
});

onRoad('browser', 'new project without a folder chooser', (road) => {
  test("an example is kept in the app's storage", async () => {
    const project = await road.openHome('unused', {});
    const { page } = project;
    try {
      // The page reads whether the chooser exists once, at start-up.
      await page.addInitScript(() => {
        delete window.showDirectoryPicker;
      });
      await page.reload();
      await page.waitForSelector('html[data-page-ready]');
      await project.click('#btn-start-example');
      await project.click('.example-card[data-example="quiz"]');
      await waitForOpened(project, messages.examples.quiz.title);
      await project.waitForFrame(startedChecks.quiz);
      assert.equal(await page.isVisible('#uploaded-folder-notice'), false);
      const kept = await page.evaluate(readKeptProjects);
      assert.deepEqual(
        kept.map(({ name, files }) => [name, files]),
        [[messages.examples.quiz.title, Object.fromEntries(starterProjects.find(({ id }) => id === 'quiz').files)]],
      );
      assert.deepEqual(await project.evaluate(troubleEntries), []);
    } finally {
      await project.close();
    }
  });
});
