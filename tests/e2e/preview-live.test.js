// Live preview in Chromium: edits reach the frame from memory (unsaved), style sheets are
// applied in place without a reload, everything else reloads once after a burst of typing,
// and the switch turns the preview off and on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { previewFrame, readOpfsFile, withPage } from './browser-harness.js';
import { openListedFile, openProjectFolder, typeAtEnd, waitFor, waitForEditorFile } from './editor-steps.js';
import { waitForFrameLoad } from './preview-helpers.js';
import { messages } from './views.js';

const INDEX =
  '<!doctype html><html><head><link rel="stylesheet" href="style.css"></head>' +
  '<body><h1 id="t">hello</h1><p id="p">para</p></body></html>';

const files = {
  'index.html': INDEX,
  'style.css': 'h1 { color: rgb(255, 0, 0); }',
  'other.css': 'p { color: rgb(0, 0, 255); }',
};

async function withLiveProject(body) {
  await withPage(async (session) => {
    const { page } = session;
    // Counts the frame's loads; the first is the project's own opening.
    await page.evaluate(() => {
      window.frameLoads = 0;
      document.getElementById('preview-frame').addEventListener('load', () => (window.frameLoads += 1));
    });
    await openProjectFolder(session, 'live-project', files);
    await waitFor(async () => (await frameLoads(page)) === 1, 'the first load of the frame');
    await page.evaluate(() => (window.frameLoads = 0));
    await session.page.click('#btn-toggle-edit');
    await body(session);
  });
}

const frameLoads = (page) => page.evaluate(() => window.frameLoads);
// In the pupil's page (another origin than the app's: through the frame itself).
const frameEval = async (page, fn, arg) => (await previewFrame(page)).evaluate(fn, arg);

// Several changes within one task, as fast typing would make them.
function typeBurst(page, text) {
  return page.evaluate((text) => {
    const editor = window.monaco.editor.getEditors()[0];
    editor.setPosition(editor.getModel().getFullModelRange().getEndPosition());
    for (const character of text) editor.trigger('keyboard', 'type', { text: character });
  }, text);
}

test('an HTML edit reloads the frame once, 300 ms after the last change, with the unsaved text', async () => {
  await withLiveProject(async ({ page }) => {
    const srcBefore = await page.getAttribute('#preview-frame', 'src');
    // Page time stands still from here on and moves only by runFor.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
    await typeBurst(page, '<b id="added">new</b>');
    await page.clock.runFor(299);
    assert.equal(await frameLoads(page), 0, 'nothing reloads before 300 ms have passed');
    assert.equal(await page.getAttribute('#preview-frame', 'src'), srcBefore);
    await page.clock.runFor(1);
    await waitFor(async () => (await frameLoads(page)) === 1, 'one reload');
    await waitForFrameLoad(page);
    assert.equal(await frameEval(page, () => document.getElementById('added')?.textContent), 'new');
    assert.notEqual(await page.getAttribute('#preview-frame', 'src'), srcBefore, 'a new time stamp');
    await page.clock.runFor(2000);
    assert.equal(await frameLoads(page), 1, 'a burst gives exactly one reload');
    const onDisk = (await readOpfsFile(page, 'live-project', 'index.html')).toString();
    assert.equal(onDisk, INDEX, 'the frame showed the edit without any save');
  });
});

test('a style sheet edit applies in place: no reload, page state kept, one live style element', async () => {
  await withLiveProject(async ({ page, logs }) => {
    await openListedFile(page, 'style.css');
    await waitForEditorFile(page, 'style.css');
    await frameEval(page, () => (window.keptState = 'set by the page'));
    const colorOf = (id) => frameEval(page, (id) => getComputedStyle(document.getElementById(id)).color, id);

    await typeAtEnd(page, '\nh1 { color: rgb(0, 128, 0); }');
    await waitFor(async () => (await colorOf('t')) === 'rgb(0, 128, 0)', 'the new h1 colour in the frame');
    assert.equal(await frameLoads(page), 0, 'no reload for a style sheet');
    assert.equal(await frameEval(page, () => window.keptState), 'set by the page');
    assert.ok(
      logs.some((entry) => entry.text === '[Hot CSS Reload] 스타일이 리로드 없이 실시간 적용되었습니다.'),
      'the hot reload is noted in the console',
    );

    // Another sheet replaces the live text, even though the page does not link it; the first
    // sheet's edit is gone until the next reload, its linked version applies again.
    await openListedFile(page, 'other.css');
    await waitForEditorFile(page, 'other.css');
    await typeAtEnd(page, '\np { color: rgb(1, 2, 3); }');
    await waitFor(async () => (await colorOf('p')) === 'rgb(1, 2, 3)', 'the unlinked sheet applied');
    assert.equal(await colorOf('t'), 'rgb(255, 0, 0)');
    assert.equal(await frameEval(page, () => document.querySelectorAll('#tolami-hot-css').length), 1);
    assert.equal(await frameLoads(page), 0);
  });
});

test('the switch shows the off page, stops updates and preview windows, and reloads when back on', async () => {
  await withLiveProject(async ({ page, context, dialogs }) => {
    await page.click('.switch');
    assert.equal(await page.isChecked('#server-toggle'), false);
    assert.equal(await page.inputValue('#preview-address'), messages.previewOffAddress);
    const srcdoc = await page.getAttribute('#preview-frame', 'srcdoc');
    assert.match(srcdoc, /<h2 style="color: #ef4444;">로컬 서버 꺼짐<\/h2>/);
    assert.match(srcdoc, /<p>오른쪽 위의 스위치를 켜면 프로젝트 폴더의 웹페이지가 다시 실행됩니다\.<\/p>/);

    // Page time moves on at once past any update the edit could have scheduled.
    await page.clock.install();
    await typeBurst(page, '<i id="while-off">x</i>');
    await page.clock.runFor(800);
    assert.equal(await page.getAttribute('#preview-frame', 'srcdoc'), srcdoc, 'edits schedule nothing while off');

    await page.click('#btn-open-tab');
    await page.click('#btn-header-run');
    await waitFor(() => dialogs.length === 2, 'two alerts');
    assert.deepEqual(dialogs, [
      { type: 'alert', message: '로컬 서버가 꺼져 있어 새 창을 열 수 없어요. 서버 스위치를 켜주세요!' },
      { type: 'alert', message: '로컬 서버가 꺼져 있어 데모를 실행할 수 없습니다. 오른쪽 위의 스위치를 켜주세요!' },
    ]);
    assert.equal(context.pages().length, 1, 'no window was opened');

    await page.click('.switch');
    assert.equal(await page.getAttribute('#preview-frame', 'srcdoc'), null);
    assert.equal(await page.inputValue('#preview-address'), messages.previewAddress);
    await waitForFrameLoad(page);
    assert.equal(await frameEval(page, () => document.getElementById('while-off')?.textContent), 'x');
  });
});

test('with the preview on, the run button and "미리보기 새 창" open the virtual server in new windows', async () => {
  await withLiveProject(async ({ page, context, logs, previewUrl }) => {
    // Under the preview's own address, with no hold on the app's page.
    const address = `${previewUrl}/virtual-server/index.html`;
    const [runWindow] = await Promise.all([context.waitForEvent('page'), page.click('#btn-header-run')]);
    await runWindow.waitForLoadState('load');
    assert.equal(runWindow.url(), address);
    assert.equal(await runWindow.textContent('#t'), 'hello');
    assert.equal(await runWindow.evaluate(() => window.opener), null, 'no opener');
    assert.ok(logs.some((entry) => entry.text === '[Header Launcher] 가상 로컬 서버 새 창 실행 완료!'));

    const [tabWindow] = await Promise.all([context.waitForEvent('page'), page.click('#btn-open-tab')]);
    await tabWindow.waitForLoadState('load');
    assert.equal(tabWindow.url(), address);
    assert.equal(await tabWindow.evaluate(() => window.opener), null, 'no opener');
  });
});
