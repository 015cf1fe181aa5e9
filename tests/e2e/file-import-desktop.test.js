// Bringing files into a project on the desktop road: the real window of a test build, a
// project folder on disk, files set on the page's file input through WebDriver (as the file
// chooser would answer) or dropped on the workspace, and the bytes crossing the bridge to the
// host's import_project_file.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { frameEval, launchApp, openFolderThroughModal, pageEval, waitForFrameSignal, waitForPageSignal, windowSettled } from './desktop-harness.js';
import { poll } from './wait.js';
import { importCases, onePixelPng, previewPictureWidth } from './file-import-cases.js';

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

function waitForEditorFile(session, path) {
  return waitForPageSignal(
    session,
    (path) => {
      const model = window.monaco?.editor.getEditors()[0]?.getModel();
      return Boolean(model) && document.getElementById('active-tab-name').textContent === path;
    },
    { args: [path] },
  );
}

// The page's alerts are recorded in window.__alerts; each confirm is answered with
// window.__confirmAnswer and recorded in window.__confirms.
function recordDialogs(session) {
  return pageEval(session, () => {
    window.__alerts = [];
    window.__confirms = [];
    window.__confirmAnswer = true;
    window.alert = (message) => window.__alerts.push(message);
    window.confirm = (message) => {
      window.__confirms.push(message);
      return window.__confirmAnswer;
    };
  });
}

const dialogsShown = (session) => pageEval(session, () => ({ alerts: window.__alerts, confirms: window.__confirms }));

// Sets the files at `paths` on the page's file input, as the chooser behind "파일 가져오기"
// does: WebDriver's send keys on a file input takes one path per line.
async function chooseFiles(session, paths) {
  const input = await session.findElement('css selector', '#import-file-input');
  assert.ok(input[elementKey], `the file input: ${JSON.stringify(input)}`);
  await session.elementSendKeys(input[elementKey], paths.join('\n'));
}

// Waits until the file list shows `path`.
function waitForListed(session, path) {
  return waitForPageSignal(
    session,
    (path) => [...document.querySelectorAll('#file-list .file-name')].some((name) => name.title === path),
    { args: [path] },
  );
}

async function waitForDisk(file, bytes) {
  await poll(() => existsSync(file) && readFileSync(file).equals(bytes), `${file} on disk`).catch(() => {});
  assert.deepEqual(existsSync(file) ? readFileSync(file) : null, bytes, `${file} on disk`);
}

function waitForPicture(session) {
  return waitForFrameSignal(session, previewPictureWidth);
}

describe('bringing files into a project in the window', () => {
  let app;
  let scratch;
  let project;
  let source;

  // Writes the files ({ name, buffer }) into the source folder -> their paths.
  function sourceFiles(files) {
    return files.map(({ name, buffer }) => {
      const path = join(source, name);
      writeFileSync(path, buffer);
      return path;
    });
  }

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'tolami-import-'));
    project = join(scratch, 'project');
    source = join(scratch, '내 사진');
    mkdirSync(join(project, 'img'), { recursive: true });
    mkdirSync(source);
    writeFileSync(join(project, 'index.html'), '<img id="pic" src="cat.png">');
    writeFileSync(join(project, 'style.css'), 'p {}');
    writeFileSync(join(project, 'img', 'old.png'), onePixelPng);
    app = await launchApp({ folderToPick: project });
    await openFolderThroughModal(app.session);
    await waitForEditorFile(app.session, 'index.html');
    await recordDialogs(app.session);
  });

  after(async () => {
    await app?.quit();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('chosen pictures, sounds and Korean names reach the folder byte for byte, and the preview shows the picture', async () => {
    const { session } = app;
    const chosen = importCases.chooser;
    await chooseFiles(session, sourceFiles(chosen));
    for (const { name, buffer } of chosen) await waitForDisk(join(project, name), buffer);
    for (const { name } of chosen) await waitForListed(session, name);
    await waitForPicture(session);
    // The map holds the bytes as they are: the preview's virtual server answers from it
    // (asked from the preview's page, in the preview's origin).
    for (const { name, buffer } of chosen) {
      const served = await frameEval(
        session,
        async (name) => {
          const response = await fetch(encodeURIComponent(name));
          const bytes = new Uint8Array(await response.arrayBuffer());
          return btoa(String.fromCharCode(...bytes));
        },
        name,
      );
      assert.deepEqual(Buffer.from(served, 'base64'), buffer, `${name} as the preview gets it`);
    }
    assert.deepEqual(await dialogsShown(session), { alerts: [], confirms: [] });
  });

  test('names and sizes the project cannot take are refused per file, in one alert; the others are copied', async () => {
    const { session } = app;
    const { files, alert } = importCases.refusals;
    await chooseFiles(session, sourceFiles(files));
    await waitForPageSignal(session, () => window.__alerts.length === 1);
    assert.deepEqual((await dialogsShown(session)).alerts, [alert]);
    await waitForDisk(join(project, 'ok.png'), onePixelPng);
    for (const name of ['notes.doc', '.hidden.png', 'big.mp4']) {
      assert.equal(existsSync(join(project, name)), false, `${name} is not in the project`);
    }
    await pageEval(session, () => {
      window.__alerts.length = 0;
    });
  });

  test('a name the folder already has is replaced only when the pupil says yes', async () => {
    const { session } = app;
    const newer = Buffer.from('a newer cat');
    const question = "'cat.png' 파일이 이미 있습니다. 바꿀까요?";
    const [path] = sourceFiles([{ name: 'cat.png', buffer: newer }]);

    await pageEval(session, () => {
      window.__confirmAnswer = false;
    });
    await chooseFiles(session, [path]);
    await waitForPageSignal(session, () => window.__confirms.length === 1);
    await windowSettled(session);
    assert.deepEqual(readFileSync(join(project, 'cat.png')), onePixelPng, 'no: kept');

    await pageEval(session, () => {
      window.__confirmAnswer = true;
    });
    await chooseFiles(session, [path]);
    await waitForDisk(join(project, 'cat.png'), newer);
    assert.deepEqual(await dialogsShown(session), { alerts: [], confirms: [question, question] });
    // No temporary file of the replace is left behind.
    assert.deepEqual(
      readdirSync(project).filter((name) => name.startsWith('.')),
      [],
    );
    await pageEval(session, () => {
      window.__confirms.length = 0;
    });
  });

  test('files go into the folder of the file shown when it is in a subfolder', async () => {
    const { session } = app;
    await pageEval(session, () =>
      document.querySelector('#file-list .file-item .file-name[title="img/old.png"]').closest('button').click(),
    );
    await waitForPageSignal(session, () => document.getElementById('active-tab-name').textContent === 'img/old.png');
    await chooseFiles(session, sourceFiles([{ name: 'new.png', buffer: onePixelPng }]));
    await waitForDisk(join(project, 'img', 'new.png'), onePixelPng);
    await waitForListed(session, 'img/new.png');
    assert.equal(existsSync(join(project, 'new.png')), false);
  });

  test('the host writes only a POST to an unused import address, and refuses more than 20 MB by itself', async () => {
    const { session } = app;
    const answers = await pageEval(
      session,
      async (folderPath, limit) => {
        const ticket = (filePath) => window.__TOLAMI_HOST__.invoke('import:ticket', { folderPath, filePath });
        const post = async (address, body, method = 'POST') => {
          const response = await fetch(new URL(address, 'tolami://app/'), { method, body });
          return [response.status, await response.text()];
        };
        const once = await ticket('once.txt');
        const got = await ticket('got.txt');
        const over = await ticket('over.mp4');
        return {
          first: await post(once, new TextEncoder().encode('first')),
          again: await post(once, new TextEncoder().encode('again')),
          get: await post(got, undefined, 'GET'),
          getUsedUp: await post(got, new TextEncoder().encode('late')),
          over: await post(over, new Uint8Array(limit + 1)),
          refusedPath: await ticket('../outside.png').then(String, String),
        };
      },
      project,
      20 * 1024 * 1024,
    );
    assert.deepEqual(answers, {
      first: [200, ''],
      again: [403, '파일을 받을 수 없습니다. 파일 가져오기를 다시 해 보세요.'],
      get: [403, '파일을 받을 수 없습니다. 파일 가져오기를 다시 해 보세요.'],
      getUsedUp: [403, '파일을 받을 수 없습니다. 파일 가져오기를 다시 해 보세요.'],
      over: [422, '20MB보다 큰 파일은 가져올 수 없습니다.'],
      refusedPath: '프로젝트 폴더 밖의 파일은 사용할 수 없습니다.',
    });
    assert.equal(readFileSync(join(project, 'once.txt'), 'utf8'), 'first');
    for (const name of ['got.txt', 'over.mp4']) assert.equal(existsSync(join(project, name)), false, name);
    assert.equal(existsSync(join(scratch, 'outside.png')), false);
  });

  test('files dropped on the workspace are brought in as chosen ones are', async () => {
    const { session } = app;
    // index.html is the file shown again, so the drop lands at the top of the project.
    await pageEval(session, () =>
      document.querySelector('#file-list .file-item .file-name[title="index.html"]').closest('button').click(),
    );
    await waitForEditorFile(session, 'index.html');
    const taken = await pageEval(
      session,
      (base64) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'drop.png'));
        const target = document.getElementById('editor-panel');
        const dropped = new DragEvent('drop', { dataTransfer: transfer, cancelable: true, bubbles: true });
        target.dispatchEvent(dropped);
        return dropped.defaultPrevented;
      },
      onePixelPng.toString('base64'),
    );
    assert.equal(taken, true);
    await waitForDisk(join(project, 'drop.png'), onePixelPng);
    await waitForListed(session, 'drop.png');
    assert.deepEqual(await dialogsShown(session), { alerts: [], confirms: [] });
  });
});
