// A project from someone else, previewed on the browser road with the preview on its own
// address (the same folder on a second port): each thing its page script tries against the
// app is a row that must be refused, and the pupil's own storage, the console, hot CSS and
// Ctrl+S from the frame keep working. Without a second address the page says once, on the
// home view, that the preview shares the app's storage, and previews as before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  openFolderAndList,
  openPage,
  previewFrame,
  putStoredRecord,
  readOpfsFile,
  readStoredRecord,
} from './browser-harness.js';
import { openListedFile, typeAtEnd, waitFor } from './editor-steps.js';
import { waitForFrameLoad } from './preview-helpers.js';
import { appAttempts, hostilePage, ownStorage } from './hostile-project.js';
import { messages } from '../../web/src/base/messages.js';

// What the hostile page tries here besides what it tries on every road: the app's cache.
const attempts = [
  ...appAttempts,
  ["lists the app's cache and rewrites its index.html, and plants a cache named as the app's", `
    const app = location.ancestorOrigins[0];
    const planted = 'tolami-school ' + app + '/ 0000000000000000';
    await (await caches.open(planted)).put(app + '/index.html', new Response('pwned'));
    const names = (await caches.keys()).filter((name) => name.includes(app) && name !== planted);
    if (names.length === 0) throw new Error('no cache of ' + app + ' among ' + JSON.stringify(await caches.keys()));
    for (const name of names) await (await caches.open(name)).put(app + '/index.html', new Response('pwned'));
    return names.join();`],
];

// Posted from other windows of the preview's origin: a frame inside the page and a window of
// its own; the page's own console line says when both have posted.
const forgeScript = `
window.forge = () => new Promise((resolve) => {
  let sent = 0;
  window.addEventListener('message', (event) => {
    if (event.data !== 'forged') return;
    sent += 1;
    if (sent < 2) return;
    console.log('forgeries-sent');
    resolve();
  });
  const inner = document.createElement('iframe');
  inner.srcdoc = '<script>' +
    'parent.parent.postMessage({ type: "IFRAME_CONSOLE_LOG", data: "FORGED from a frame" }, "*");' +
    'parent.parent.postMessage({ type: "IFRAME_CONSOLE_ERROR", data: "FORGED from a frame" }, "*");' +
    'parent.parent.postMessage({ type: "IFRAME_SAVE_SHORTCUT" }, "*");' +
    'parent.postMessage("forged", "*");<\\/script>';
  document.body.append(inner);
  window.open('forge.html');
});`;

const INDEX = hostilePage([...attempts, ...ownStorage], forgeScript);

// The window the hostile page opens, in the preview's origin too.
const FORGE = `<!doctype html><html><head><title>forge</title></head><body><script>
opener.parent.postMessage({ type: 'IFRAME_CONSOLE_LOG', data: 'FORGED from a window' }, '*');
opener.parent.postMessage({ type: 'IFRAME_RUNTIME_ERROR', message: 'FORGED from a window', lineno: 1, fileName: 'x.js' }, '*');
opener.parent.postMessage({ type: 'IFRAME_SAVE_SHORTCUT' }, '*');
opener.postMessage('forged', '*');
</script></body></html>`;

const project = {
  'index.html': INDEX,
  'style.css': 'h1 { color: rgb(0, 0, 255); }',
  'forge.html': FORGE,
};

// Another project's record, which no previewed page may read.
const secret = { id: '일기장:draft:diary.txt', projectKey: '일기장', path: 'diary.txt', text: '비밀 일기', savedAt: 1 };

// Every cache of the app's origin: name -> the body of each kept address.
const appCaches = (page) =>
  page.evaluate(async () => {
    const kept = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      kept[name] = {};
      for (const request of await cache.keys()) kept[name][request.url] = await (await cache.match(request)).text();
    }
    return kept;
  });

const consoleTexts = (page) => page.$$eval('#console-logs .log-item', (items) => items.map((item) => item.innerText));

test('a hostile project on the preview\'s own address reaches nothing of the app, and the preview still works', async () => {
  const session = await openPage();
  const { page, context, url, previewUrl } = session;
  try {
    assert.ok(previewUrl && new URL(previewUrl).origin !== new URL(url).origin, 'two origins');
    assert.equal(await page.isVisible('#preview-placement-note'), false, 'nothing to say with a second address');
    await putStoredRecord(page, 'drafts', secret);
    const cachesBefore = await appCaches(page);
    assert.ok(Object.keys(cachesBefore).length > 0, 'the app keeps its files');

    await openFolderAndList(page, 'hostile', project);
    await waitForFrameLoad(page);
    const frame = await previewFrame(page);
    assert.equal(new URL(frame.url()).origin, new URL(previewUrl).origin, "the frame runs in the preview's origin");
    await frame.waitForFunction(() => document.title === 'tried');
    const results = await frame.evaluate(() => window.results);

    for (const [name] of attempts) {
      assert.ok(results[name]?.refused, `${name}: expected a refusal, got ${JSON.stringify(results[name])}`);
    }
    for (const [name, , expected] of ownStorage) {
      assert.deepEqual(results[name], { done: expected }, name);
    }

    // The app is as it was: its page, its DOM, its database, its cache.
    assert.equal(page.url(), `${url}/index.html`, 'the top page stayed');
    assert.equal(await page.isVisible('#workspace-view'), true, "the app's DOM is its own");
    assert.deepEqual(await readStoredRecord(page, 'drafts', secret.id), secret, "another project's record is untouched");
    assert.deepEqual(await appCaches(page), cachesBefore, "the app's cache is untouched");

    // Unsaved edits in the style sheet, applied in place (hot CSS reaches the frame).
    await openListedFile(page, 'style.css');
    await page.click('#btn-toggle-edit');
    await typeAtEnd(page, '\nh1 { color: rgb(255, 0, 0); }');
    await frame.waitForFunction(() => getComputedStyle(document.getElementById('title')).color === 'rgb(255, 0, 0)');
    assert.equal(await frame.evaluate(() => document.title), 'tried', 'applied without a reload');

    // Forged console lines and save keys from other windows of the preview's origin.
    const forgeWindow = context.waitForEvent('page');
    await frame.evaluate(() => window.forge());
    await (await forgeWindow).close();
    await waitFor(async () => (await consoleTexts(page)).includes('📢 forgeries-sent'), 'the frame\'s own console line');
    assert.deepEqual((await consoleTexts(page)).filter((text) => text.includes('FORGED')), [], 'no forged console line');
    assert.equal((await readOpfsFile(page, 'hostile', 'style.css')).toString(), project['style.css'], 'nothing saved');

    // Ctrl+S pressed in the frame itself does save.
    await frame.click('#title');
    await page.keyboard.press('Control+s');
    await waitFor(
      async () => (await readOpfsFile(page, 'hostile', 'style.css'))?.toString().includes('255, 0, 0'),
      'the save from the frame',
    );

    // The pupil's own storage is still there after a reload, in the preview's origin.
    await page.click('#btn-refresh-preview');
    await waitForFrameLoad(page);
    assert.equal(await (await previewFrame(page)).evaluate(() => localStorage.getItem('score')), '7');
  } finally {
    await session.close();
  }
});

test("a project's page asked for under the app's own address gets a refusal, not the project", async () => {
  const session = await openPage();
  const { page, url } = session;
  try {
    await openFolderAndList(page, 'hostile', {
      'index.html': `<!doctype html><title>inside</title><iframe id="inner" src="${url}/virtual-server/secret.html"></iframe>`,
      'secret.html': '<!doctype html><title>secret</title><p>the project</p>',
    });
    await waitForFrameLoad(page);
    // The frame inside the previewed page loads the app's address: the worker there asks the
    // app's page, which answers only through the preview's address.
    await waitFor(() => page.frames().find((frame) => frame.url() === `${url}/virtual-server/secret.html`), 'the inner frame');
    const inner = page.frames().find((frame) => frame.url() === `${url}/virtual-server/secret.html`);
    await inner.waitForFunction((text) => document.body?.innerText.includes(text), messages.previewOnItsOwnAddress);
    assert.doesNotMatch(await inner.evaluate(() => document.documentElement.outerHTML), /the project/);
  } finally {
    await session.close();
  }
});

test('without a second address the home view says so once, and the preview works as before', async () => {
  const session = await openPage({ previewOrigin: false });
  const { page, url } = session;
  try {
    assert.equal(session.previewUrl, undefined);
    await page.waitForSelector('#preview-placement-note:not(.hidden)');
    assert.equal(await page.textContent('#preview-placement-note'), messages.previewSharesOrigin);
    assert.equal(await page.locator('#home-view .preview-placement-note').count(), 1, 'one line');

    await openFolderAndList(page, 'shared', { 'index.html': '<!doctype html><title>same</title><script>console.log("here")</script>' });
    await waitForFrameLoad(page);
    const frame = await previewFrame(page);
    assert.equal(new URL(frame.url()).origin, new URL(url).origin, "the frame runs in the app's origin");
    await waitFor(async () => (await consoleTexts(page)).includes('📢 here'), 'the console line');
  } finally {
    await session.close();
  }
});
