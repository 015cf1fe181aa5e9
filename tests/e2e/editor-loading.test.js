// The code editor on the browser road: it loads from the page's own origin, in Korean, with
// the network cut off, while the pupil is still in the folder chooser, a failed load is
// reported once and retried, and each file's model gets the language of its extension.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  closeSharedBrowser,
  fillOpfsFolder,
  forgetKeptFile,
  openPage,
  pageSettled,
} from './browser-harness.js';
import { clickThroughFolderModal } from './folder-modal.js';
import { monacoPath } from '../../web/vendor-paths.js';
import {
  editorActionLabel,
  editorKoreanText,
  editorLanguage,
  editorText,
  openListedFile,
  openProjectFolder,
  waitFor,
  waitForDialogs,
  waitForEditorFile,
} from './editor-steps.js';

after(closeSharedBrowser);

const editorLoader = `${monacoPath}/loader.js`;

test('the editor loads with every request outside the page origin cut off', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page, context, url, previewUrl } = session;
    const seen = [];
    const refused = [];
    // The page's own two addresses: its origin and the preview's (whose relay the preview
    // loads once it starts, sooner or later after the editor).
    const own = [`${url}/`, `${previewUrl}/`, 'blob:'];
    await context.route('**/*', (route) => {
      const requestUrl = route.request().url();
      seen.push(requestUrl);
      if (own.some((start) => requestUrl.startsWith(start))) {
        return route.continue();
      }
      refused.push(requestUrl);
      return route.abort('internetdisconnected');
    });
    await openProjectFolder(session, 'offline', { 'index.html': '<h1>안녕</h1>\n' });
    assert.equal(await editorText(page), '<h1>안녕</h1>\n');
    // The service worker answers the page's own files from its cache, out of the routes' sight.
    const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
    assert.ok(
      loaded.includes(`${url}${editorLoader}`),
      `the loader should come from the page origin; loaded: ${loaded.join(', ')}; requests: ${seen.join(', ')}`,
    );
    assert.deepEqual(refused, [], 'no request may leave the page origin');
    assert.equal(await page.locator('#monaco-editor-container .monaco-editor').count(), 1);
    // The editor's own texts come from its Korean language file, offline too.
    const find = editorKoreanText('vs/editor/contrib/find/browser/findController', 'Find');
    assert.equal(await page.evaluate(editorActionLabel, 'actions.find'), find);
  } finally {
    await session.close();
  }
});

test('a failed load alerts once, leaves the list and images working, and the next opening retries', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page, context, logs, dialogs } = session;
    const blockLoader = (route) => route.abort('internetdisconnected');
    await forgetKeptFile(page, editorLoader);
    await context.route(`**${editorLoader}`, blockLoader);
    await openProjectFolder(
      session,
      'broken-editor',
      {
        'index.html': '<p>first</p>',
        'about.html': '<p>about</p>',
        'cat.png': Buffer.from('89504e470d0a1a0a', 'hex'),
      },
      null,
    );
    const alert = await waitForDialogs(session, 1);
    // The worker lacks the loader, and the network does not give it: the editor's files are
    // missing, which a reload would not mend.
    assert.deepEqual(alert, {
      type: 'alert',
      message: '코드 편집기를 아직 다 받지 못했어요. 인터넷에 연결된 뒤 파일을 다시 눌러 열어 보세요.',
    });
    await waitFor(
      () =>
        logs.some(
          (line) =>
            line.type === 'error' &&
            line.text.startsWith('Monaco Editor 로드 오류:') &&
            line.text.includes('Monaco loader script 로드 실패'),
        ),
      'the console error of the failed load',
    );

    // Images still show without an editor.
    await openListedFile(page, 'cat.png');
    await page.waitForSelector('#image-preview-container:not(.hidden) img[alt="cat.png"]');
    assert.equal(await page.textContent('#active-tab-name'), 'cat.png');

    // The next text-file opening tries again and now succeeds.
    await context.unroute(`**${editorLoader}`, blockLoader);
    await openListedFile(page, 'about.html');
    await waitForEditorFile(page, 'about.html');
    assert.equal(await editorText(page), '<p>about</p>');
    assert.ok(await page.isHidden('#image-preview-container'));
    assert.equal(dialogs.length, 1, `no further alert expected: ${JSON.stringify(dialogs)}`);
  } finally {
    await session.close();
  }
});

test('two openings during one failing load show a single alert', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page, context } = session;
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await forgetKeptFile(page, editorLoader);
    await context.route(`**${editorLoader}`, async (route) => {
      await held;
      await route.abort('internetdisconnected');
    });
    await openProjectFolder(session, 'two-openings', { 'a.html': 'a', 'b.html': 'b' }, null);
    await page.waitForSelector('#file-list .file-item');
    await openListedFile(page, 'b.html');
    release();
    await waitForDialogs(session, 1);
    await pageSettled(page);
    assert.equal(session.dialogs.length, 1, JSON.stringify(session.dialogs));
    assert.equal(await page.textContent('#active-tab-name'), 'b.html');
  } finally {
    await session.close();
  }
});

// The folder chooser stays open until the test answers it: -> answer().
async function holdFolderChooser(page, name, files) {
  await fillOpfsFolder(page, name, files);
  await page.evaluate((name) => {
    window.showDirectoryPicker = () =>
      new Promise((resolve) => {
        window.answerChooser = () => resolve(navigator.storage.getDirectory().then((root) => root.getDirectoryHandle(name)));
      });
  }, name);
  await clickThroughFolderModal((selector) => page.click(selector));
  await page.waitForFunction(() => typeof window.answerChooser === 'function');
  return () => page.evaluate(() => window.answerChooser());
}

test('the editor is made while the pupil is still in the folder chooser', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    const answer = await holdFolderChooser(page, 'choosing', { 'index.html': '<p>hi</p>' });
    await page.waitForFunction(() => window.monaco?.editor.getEditors().length === 1);
    await answer();
    await waitForEditorFile(page, 'index.html');
    assert.equal(await editorText(page), '<p>hi</p>');
    assert.equal(await page.locator('#monaco-editor-container .monaco-editor').count(), 1);
    assert.deepEqual(session.dialogs, []);
  } finally {
    await session.close();
  }
});

test('a load that fails while the pupil chooses says nothing, and the first file loads the editor', async () => {
  const session = await openPage({ shared: true });
  try {
    const { page, context, logs } = session;
    let refusals = 0;
    const blockLoader = (route) => {
      refusals += 1;
      return route.abort('internetdisconnected');
    };
    await forgetKeptFile(page, editorLoader);
    await context.route(`**${editorLoader}`, blockLoader);
    const answer = await holdFolderChooser(page, 'choosing-offline', { 'index.html': '<p>hi</p>' });
    await waitFor(() => refusals === 1, 'the load tried while choosing');
    await context.unroute(`**${editorLoader}`, blockLoader);
    await answer();
    await waitForEditorFile(page, 'index.html');
    assert.equal(await editorText(page), '<p>hi</p>');
    assert.deepEqual(session.dialogs, []);
    assert.deepEqual(
      logs.filter((line) => line.text.startsWith('Monaco Editor 로드 오류')),
      [],
      'no load error reported',
    );
  } finally {
    await session.close();
  }
});

test("going home ends the language services' workers; the next project's JavaScript gets its service again", async () => {
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    // Every worker the page makes, by the name the editor gives it, and whether it was ended.
    await page.evaluate(() => {
      const NativeWorker = window.Worker;
      window.workers = [];
      window.Worker = class extends NativeWorker {
        constructor(url, options) {
          super(url, options);
          this.record = { name: options?.name ?? null, ended: false };
          window.workers.push(this.record);
        }
        terminate() {
          this.record.ended = true;
          super.terminate();
        }
      };
    });
    const files = { 'index.html': '<p>hi</p>', 'script.js': 'let score = ;\n' };
    await openProjectFolder(session, 'workers-first', files);
    await openListedFile(page, 'script.js');
    await waitForEditorFile(page, 'script.js');
    await page.waitForFunction(() => window.workers.some((worker) => worker.name === 'javascript'));

    await page.click('#btn-back-home');
    await page.waitForFunction(() => window.workers.every((worker) => worker.ended));
    const ended = await page.evaluate(() => window.workers.map((worker) => worker.name).sort());
    assert.ok(ended.includes('javascript') && ended.includes('html'), `ended: ${ended.join(', ')}`);

    await openProjectFolder(session, 'workers-second', files);
    await openListedFile(page, 'script.js');
    await waitForEditorFile(page, 'script.js');
    const syntaxErrors = await page.evaluate(async () => {
      const model = window.monaco.editor.getEditors()[0].getModel();
      const worker = await (await window.monaco.languages.typescript.getJavaScriptWorker())(model.uri);
      return (await worker.getSyntacticDiagnostics(model.uri.toString())).length;
    });
    assert.equal(syntaxErrors, 1, 'the JavaScript service answers for the new project');
    assert.ok(await page.evaluate(() => window.workers.some((worker) => worker.name === 'javascript' && !worker.ended)));
  } finally {
    await session.close();
  }
});

test('each file opens with the language of its extension', async () => {
  const cases = [
    ['index.html', 'html'],
    ['page.htm', 'html'],
    ['app.mjs', 'html'],
    ['notes.md', 'html'],
    ['memo.txt', 'html'],
    ['data.json', 'json'],
    ['style.css', 'css'],
    ['Script.JS', 'javascript'],
    ['css/theme.css', 'css'],
  ];
  const session = await openPage({ shared: true });
  try {
    const { page } = session;
    const files = Object.fromEntries(cases.map(([path]) => [path, `/* ${path} */`]));
    await openProjectFolder(session, 'languages', files);
    for (const [path, language] of cases) {
      await openListedFile(page, path);
      await waitForEditorFile(page, path);
      assert.equal(await editorLanguage(page), language, `language of ${path}`);
      assert.equal(await editorText(page), `/* ${path} */`, `text of ${path}`);
    }
  } finally {
    await session.close();
  }
});
