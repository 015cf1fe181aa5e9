// The preview console in Chromium: what the previewed page logs and throws shows up in the
// console panel, as text; copying and clearing; the absolute-path hint.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openListedFile, waitFor, waitForEditorFile } from './editor-steps.js';
import { withPreviewProject } from './preview-helpers.js';
import { pageSettled } from './browser-harness.js';
import { messages } from './views.js';

// Line numbers matter: the uncaught error below is thrown on line 11 of index.html.
const INDEX = [
  '<!doctype html>',
  '<html><head><title>console</title></head><body>',
  '<script>',
  'console.log("text", 42, { a: [1, "b"] });',
  'const loop = { name: "loop" }; loop.self = loop; console.log("cyclic", loop);',
  'console.log(null);',
  'console.error(null);',
  'console.error("bad", { a: 1 }, undefined, 7);',
  'console.warn("not forwarded");',
  'console.log("<b>markup</b>");',
  'throw new Error("inline boom");',
  '</script>',
  '<script src="script.js"></script>',
  '<script>window.dispatchEvent(new ErrorEvent("error", { message: "no line" }));</script>',
  '</body></html>',
].join('\n');

const SCRIPT = 'function broken() {\n  null.x;\n}\nbroken();\n';

// [class, visible text or pattern]
const expectedEntries = [
  ['log-item log', '📢 text 42 {"a":[1,"b"]}'],
  ['log-item log', '📢 cyclic [Object]'],
  ['log-item log', '📢 null'],
  ['log-item error', '❌ '],
  ['log-item error', '❌ bad [object Object]  7'],
  ['log-item log', '📢 <b>markup</b>'],
  ['log-item error', /^\[index\.html\] 11번째 줄\n❌ Uncaught Error: inline boom$/],
  ['log-item error', /^\[script\.js\] 2번째 줄\n❌ Uncaught TypeError: .+/],
  ['log-item error', '줄 번호 없음\n❌ no line'],
];

const entries = (page) =>
  page.$$eval('#console-logs .log-item', (items) => items.map((item) => [item.className, item.innerText]));

async function waitForEntries(page, count) {
  await waitFor(async () => (await entries(page)).length >= count, `${count} console entries`);
}

test('console output and uncaught errors of the frame become entries, forwarded text shown as text', async () => {
  await withPreviewProject({ 'index.html': INDEX, 'script.js': SCRIPT }, async ({ page }) => {
    await waitForEntries(page, expectedEntries.length);
    const shown = await entries(page);
    assert.equal(shown.length, expectedEntries.length, `entries: ${JSON.stringify(shown)}`);
    expectedEntries.forEach(([className, text], index) => {
      assert.equal(shown[index][0], className, `entry ${index} kind`);
      if (text instanceof RegExp) assert.match(shown[index][1], text, `entry ${index}`);
      else assert.equal(shown[index][1], text, `entry ${index}`);
    });
    assert.equal(await page.locator('#console-logs b').count(), 0, 'logged markup is not parsed');

    // Only the frame's window is listened to.
    await page.evaluate(() => window.postMessage({ type: 'IFRAME_CONSOLE_LOG', data: 'from elsewhere' }, '*'));
    // Entries survive a reload of the preview and accumulate.
    await page.click('#btn-refresh-preview');
    await waitForEntries(page, 2 * expectedEntries.length);
    assert.equal((await entries(page)).length, 2 * expectedEntries.length);
    assert.ok(!(await entries(page)).some(([, text]) => text.includes('from elsewhere')));
  });
});

test('copy puts the entries on the clipboard and reads "복사됨" for 1.2 s; clear empties; empty copy alerts', async () => {
  const files = { 'index.html': '<script>console.log("  first  "); console.error("second");</script>' };
  await withPreviewProject(files, async ({ page, context, url, dialogs }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url });
    await waitForEntries(page, 2);

    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
    await page.click('#btn-copy-console');
    await waitFor(async () => (await page.textContent('#btn-copy-console')) === '복사됨', '"복사됨"');
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), /^── 다시 실행 \d\d:\d\d:\d\d ──\n📢   first\n❌ second$/);
    await page.clock.runFor(1199);
    assert.equal(await page.textContent('#btn-copy-console'), messages.copied);
    await page.clock.runFor(1);
    assert.equal(await page.textContent('#btn-copy-console'), messages.copy);
    await page.clock.resume();

    await page.click('#btn-clear-console');
    assert.equal(await page.locator('#console-logs > *').count(), 0);
    await page.evaluate(() => navigator.clipboard.writeText('left alone'));
    await page.click('#btn-copy-console');
    await waitFor(() => dialogs.length === 1, 'the alert');
    assert.deepEqual(dialogs, [{ type: 'alert', message: messages.nothingToCopy }]);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'left alone');
    assert.equal(await page.textContent('#btn-copy-console'), messages.copy);
  });
});

// The permission is set through the browser's own protocol, which sets it for its default
// context: the page gets a Chromium of its own.
test('a refused clipboard write is reported and the console stays as it was', async () => {
  const files = { 'index.html': '<script>console.log("kept");</script>' };
  await withPreviewProject(files, async ({ page, context, url, dialogs, logs }) => {
    await waitForEntries(page, 1);
    // The browser's own permission setting refuses the write.
    const devtools = await context.newCDPSession(page);
    await devtools.send('Browser.setPermission', {
      permission: { name: 'clipboard-write' },
      setting: 'denied',
      origin: url,
    });
    await page.click('#btn-copy-console');
    await waitFor(() => dialogs.length === 1, 'the alert');
    assert.deepEqual(dialogs, [
      { type: 'alert', message: '콘솔 내용을 복사하지 못했습니다. 내용을 드래그해서 복사해 주세요.' },
    ]);
    assert.ok(logs.some((entry) => entry.type === 'error' && entry.text.startsWith('콘솔 복사 실패:')));
    assert.equal(await page.textContent('#btn-copy-console'), messages.copy);
    assert.deepEqual(await entries(page), [['log-item log', '📢 kept']]);
  }, { shared: false });
});

test('the hint names the first text file with a computer path and goes once it is fixed', async () => {
  const files = {
    'index.html': '<a href="https://example.com/x">web</a> <img src="/Users/pupil/a.png">',
    'b.js': 'const picture = "C:\\\\Users\\\\pupil\\\\cat.png";',
    'c.css': 'body { background: url(file:///home/pupil/bg.png); }',
    'd.txt': 'C:\\사진\\cat.png is fine',
  };
  await withPreviewProject(files, async ({ page }) => {
    // The map holds the files in the order the folder walk meets them.
    const walkOrder = await page.evaluate(async () => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('preview-project');
      const names = [];
      for await (const name of folder.keys()) names.push(name);
      return names;
    });
    const flagged = walkOrder.filter((name) => name === 'b.js' || name === 'c.css');
    const hint = () =>
      page.evaluate(() => ({
        hidden: document.getElementById('fairy-box').classList.contains('hidden'),
        bold: [...document.querySelectorAll('#fairy-message b')].map((element) => element.textContent),
        text: document.getElementById('fairy-message').textContent,
      }));
    const sentence = ' 파일에 컴퓨터 내부 주소가 있습니다. 로컬 서버에서는 이 주소의 파일을 불러오지 못할 수 있습니다.';

    await waitFor(async () => !(await hint()).hidden, 'the hint');
    assert.deepEqual(await hint(), { hidden: false, bold: [flagged[0]], text: `${flagged[0]}${sentence}` });

    await page.click('#btn-toggle-edit');
    for (const [index, file] of flagged.entries()) {
      await openListedFile(page, file);
      await waitForEditorFile(page, file);
      await page.click('#monaco-editor-container .view-lines');
      await page.keyboard.press('Control+A');
      await page.keyboard.type('/* fixed */');
      const next = flagged[index + 1];
      if (next) {
        await waitFor(async () => (await hint()).bold[0] === next, `the hint naming ${next}`);
      } else {
        await waitFor(async () => (await hint()).hidden, 'the hint gone');
      }
    }
  });
});

test('a preview window keeps its console to itself and its own message listeners hear nothing', async () => {
  const files = {
    'index.html':
      '<script>window.heard = 0; window.addEventListener("message", (event) => { window.heard += 1; console.log("heard", event.data); });' +
      'console.log("hello"); console.error("oops");</script>',
  };
  await withPreviewProject(files, async ({ page, context }) => {
    await waitForEntries(page, 2);
    const [preview] = await Promise.all([context.waitForEvent('page'), page.click('#btn-open-tab')]);
    await preview.waitForLoadState('load');
    // A message posted to the new window at its load would have been heard by now.
    await pageSettled(preview);
    await pageSettled(page);
    assert.equal(await preview.evaluate(() => window.heard), 0);
    assert.equal(await preview.locator('#tolami-console-bridge').count(), 1, 'the bridge is there all the same');
    assert.deepEqual(
      await entries(page),
      [['log-item log', '📢 hello'], ['log-item error', '❌ oops']],
      'the main console got nothing from the window',
    );
  });
});

test('promise rejections of the frame become error entries, with the place and the explanation when there is one', async () => {
  const page = [
    '<!doctype html>',
    '<html><head></head><body>',
    '<script>',
    'async function start() {',
    '  scroe += 1;',
    '}',
    'start();',
    'Promise.reject("no reason given");',
    '</script>',
    '</body></html>',
  ].join('\n');
  await withPreviewProject({ 'index.html': page }, async ({ page: workspace }) => {
    await waitForEntries(workspace, 2);
    const shown = await entries(workspace);
    assert.equal(shown.length, 2, `entries: ${JSON.stringify(shown)}`);
    assert.equal(shown[0][0], 'log-item error');
    assert.match(
      shown[0][1],
      /^\[index\.html\] 5번째 줄\n❌ Uncaught \(in promise\) ReferenceError: scroe is not defined\n.*scroe/,
    );
    assert.deepEqual(shown[1], ['log-item error', '줄 번호 없음\n❌ Uncaught (in promise) no reason given']);
  });
});

// Every child of the console: [run separator or entry kind, dimmed, text].
const consoleRows = (page) =>
  page.$$eval('#console-logs > *', (items) =>
    items.map((item) => [
      item.classList.contains('log-run') ? 'run' : item.classList[1],
      item.classList.contains('earlier-run'),
      item.innerText,
    ]),
  );

const RUN_LINE = /^── 다시 실행 \d\d:\d\d:\d\d ──$/;

test('each load of the preview starts a run: a separator with the time, earlier runs dimmed, missing files under their run', async () => {
  const files = {
    // The missing picture is asked for by the frame before its first script runs.
    'index.html': '<html><head><script>console.log("first page");</script></head><body><img src="gone.png"><a href="next.html">next</a></body></html>',
    'next.html': '<html><head></head><body><script>console.log("next page");</script></body></html>',
  };
  await withPreviewProject(files, async ({ page, frame }) => {
    const firstRun = [
      ['run', RUN_LINE],
      ['log', '📢 first page'],
      // Named from the page's text as the run starts, with its place (and not again when the
      // frame asks for it).
      ['check', /^\[index\.html\] 1번째 줄\n📁 'gone\.png' 파일을 찾을 수 없어요\.$/],
    ];
    const expectRows = async (runs) => {
      const expected = runs.flatMap((run, index) => run.map(([kind, text]) => [kind, index < runs.length - 1, text]));
      await waitFor(async () => (await consoleRows(page)).length >= expected.length, `${expected.length} console rows`);
      const rows = await consoleRows(page);
      assert.equal(rows.length, expected.length, `rows: ${JSON.stringify(rows)}`);
      // Within a run the picture's line may come before or after the log; the run's rows stay together.
      let at = 0;
      for (const [runIndex, run] of runs.entries()) {
        const shown = rows.slice(at, at + run.length);
        at += run.length;
        assert.equal(shown[0][0], 'run', `run ${runIndex} starts with its separator: ${JSON.stringify(rows)}`);
        for (const [kind, text] of run) {
          const row = shown.find(([shownKind, , shownText]) => shownKind === kind && (text instanceof RegExp ? text.test(shownText) : shownText === text));
          assert.ok(row, `run ${runIndex} holds ${kind} ${text}: ${JSON.stringify(rows)}`);
          assert.equal(row[1], runIndex < runs.length - 1, `dimmed only in earlier runs: ${JSON.stringify(row)}`);
        }
      }
    };

    await expectRows([firstRun]);
    await page.click('#btn-refresh-preview');
    await expectRows([firstRun, firstRun]);

    // The previewed page going to another page of the project starts a run too.
    await frame().click('a');
    await expectRows([firstRun, firstRun, [['run', RUN_LINE], ['log', '📢 next page']]]);
  });
});

const editorPlace = (page) =>
  page.evaluate(() => {
    // The preview runs while the editor may still be starting.
    const editor = window.monaco?.editor.getEditors()[0];
    if (!editor) return { path: null };
    const position = editor.getPosition();
    return { path: document.getElementById('active-tab-name').textContent, line: position.lineNumber, column: position.column, focused: editor.hasTextFocus() };
  });

test('a place in the console opens its file at that line, by click or Enter; a file gone gets a short note', async () => {
  const files = {
    'index.html': '<html><head></head><body>\n<p>a</p>\n<script>\n  nothere();\n</script>\n<script src="js/game.js"></script>\n</body></html>',
    'js/game.js': 'let a = 1;\n\nfunction go() {\n  return missing.x;\n}\ngo();\n',
  };
  await withPreviewProject(files, async ({ page, dialogs }) => {
    const places = page.locator('#console-logs .log-item.error button.log-place');
    await waitFor(async () => (await places.count()) === 2, 'two places');
    assert.match(await places.nth(0).textContent(), /^\[index\.html\] 4번째 줄$/);
    // The place names the project's file by its path, js/game.js, and opens it.
    assert.equal(await places.nth(1).textContent(), '[js/game.js] 4번째 줄');

    await places.nth(1).click();
    await waitFor(async () => (await editorPlace(page)).path === 'js/game.js', 'js/game.js in the editor');
    // Chromium gives the column of the failed statement.
    assert.deepEqual(await editorPlace(page), { path: 'js/game.js', line: 4, column: 3, focused: true });

    await places.nth(0).focus();
    await page.keyboard.press('Enter');
    await waitFor(async () => (await editorPlace(page)).path === 'index.html', 'index.html in the editor');
    assert.equal((await editorPlace(page)).line, 4);

    // Deleted since: a note, and the editor stays where it was.
    await page.click('#file-list .file-item:has(.file-name[title="js/game.js"])');
    await page.click('#btn-delete-file');
    await waitFor(() => dialogs.length > 0, 'the delete question');
    await waitFor(async () => (await page.locator('#file-list .file-name[title="js/game.js"]').count()) === 0, 'the file gone');
    const shown = (await editorPlace(page)).path;
    await places.nth(1).click();
    await waitFor(
      async () => (await page.$$eval('#console-logs .log-item.log', (items) => items.map((item) => item.innerText))).includes("'js/game.js' 파일이 프로젝트에 없어서 열 수 없어요."),
      'the note',
    );
    assert.equal((await editorPlace(page)).path, shown);
  });
});
