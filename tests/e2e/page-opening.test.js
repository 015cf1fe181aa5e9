// Opening a project on the browser road in Chromium: the directory picker is replaced with
// one that returns a real folder of the origin-private file system, so the page's own
// directory walk, name rules and file writes run against real handles.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  closeSharedBrowser,
  fillOpfsFolder,
  isHidden,
  listOpfsFolder,
  openFolderAndList,
  openFolderThroughModal,
  pageDatabase,
  pageSettled,
  previewFrame,
  readOpfsFile,
  withPage,
} from './browser-harness.js';
import { waitForFrameLoad } from './preview-helpers.js';
import { clickThroughFolderModal } from './folder-modal.js';
import { mapThroughZip } from './editor-steps.js';
import { watchLoadingLines } from './file-list-watch.js';
import { poll } from './wait.js';
import { messages } from './views.js';

after(closeSharedBrowser);

const emptyFolderOffer = [
  '빈 프로젝트 폴더에 index.html 파일을 만들까요?',
  '',
  '생성될 파일:',
  '- index.html (빈 파일)',
  '',
  '확인을 누르면 현재 프로젝트 폴더 안에 위 파일이 만들어집니다.',
].join('\n');

const rows = (page) =>
  page.$$eval('#file-list .file-item', (items) =>
    items.map((item) => ({
      badge: item.querySelector('.file-icon').textContent,
      name: item.querySelector('.file-name').textContent,
      active: item.classList.contains('active'),
      current: item.querySelector('.file-current')?.textContent ?? null,
    })),
  );

// Every byte value, so a text round trip anywhere would show.
const allBytes = Uint8Array.from({ length: 256 }, (_, index) => index);

const exampleFolder = {
  'index.html': '<!doctype html><link rel="stylesheet" href="style.css"><h1>쿠키</h1>',
  'style.css': 'h1 { color: red; }',
  'script.js': 'console.log(1);',
  'app.mjs': 'export {};',
  'css/a.css': 'p {}',
  'sub/index.html': '<p>sub</p>',
  'images/Photo.PNG': allBytes,
  '가방.js': '// 가방',
  'page.htm': '<p>htm</p>',
  'notes.md': '# notes',
  'data.json': '{}',
  'song.mp3': allBytes,
  // left out: blocked folders and names, unsupported types
  'node_modules/lib/index.js': 'x',
  'dist/app.js': 'x',
  '.git/HEAD.txt': 'x',
  '.hidden/a.js': 'x',
  'Build/b.html': 'x',
  '.env': 'SECRET=1',
  'package-lock.json': '{}',
  'README': 'read me',
  'main.ts': 'let a: number;',
  'archive.zip': allBytes,
};

test('a folder lists its allowed files in display order with badges and opens index.html', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    await openFolderAndList(page, 'cookie-game', exampleFolder);
    await page.waitForSelector('#file-list .file-item.active');
    assert.equal(await page.textContent('#project-title'), 'cookie-game');
    assert.equal(await isHidden(page, '#home-view'), true);
    assert.deepEqual(dialogs, [], 'a folder with files gets no offer');
    const mark = (name) => (name === 'index.html' ? { active: true, current: '현재 열림' } : { active: false, current: null });
    assert.deepEqual(await rows(page), [
      { badge: 'HTML', name: 'index.html', ...mark('index.html') },
      { badge: 'JS', name: '가방.js', ...mark() },
      { badge: 'JS', name: 'app.mjs', ...mark() },
      { badge: 'CSS', name: 'css/a.css', ...mark() },
      { badge: 'JSON', name: 'data.json', ...mark() },
      { badge: 'IMG', name: 'images/Photo.PNG', ...mark() },
      { badge: 'MD', name: 'notes.md', ...mark() },
      { badge: 'HTML', name: 'page.htm', ...mark() },
      { badge: 'JS', name: 'script.js', ...mark() },
      { badge: 'FILE', name: 'song.mp3', ...mark() },
      { badge: 'CSS', name: 'style.css', ...mark() },
      { badge: 'HTML', name: 'sub/index.html', ...mark() },
    ]);
    assert.equal(await page.textContent('#active-tab-name'), 'index.html');

    // A click on another row makes it the current one.
    await page.click('#file-list .file-item:has-text("style.css")');
    await page.waitForSelector('#file-list .file-item.active:has-text("style.css")');
    assert.deepEqual(
      (await rows(page)).filter((row) => row.active).map((row) => [row.name, row.current]),
      [['style.css', '현재 열림']],
    );
  });
});

test('images, sounds and fonts keep their exact bytes in memory', async () => {
  await withPage({ shared: true }, async ({ page }) => {
    await openFolderAndList(page, 'media', {
      'index.html': '<p>media</p>',
      'images/Photo.PNG': allBytes,
      'song.mp3': allBytes,
      'fonts/f.woff2': allBytes,
      'clip.webm': allBytes,
    });
    await page.waitForSelector('#file-list .file-item.active');
    // The virtual server answers from the page's memory (asked from the preview's origin).
    await waitForFrameLoad(page);
    const frame = await previewFrame(page);
    for (const path of ['images/Photo.PNG', 'song.mp3', 'fonts/f.woff2', 'clip.webm']) {
      const answer = await frame.evaluate(async (path) => {
        const response = await fetch(path);
        return {
          status: response.status,
          type: response.headers.get('content-type'),
          bytes: [...new Uint8Array(await response.arrayBuffer())],
        };
      }, path);
      assert.equal(answer.status, 200, path);
      assert.deepEqual(answer.bytes, [...allBytes], `${path} bytes intact`);
    }
  });
});

test('an empty folder offers index.html; accepting writes it and opens it', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    await openFolderAndList(page, 'empty-yes', {});
    await page.waitForSelector('#file-list .file-item.active');
    assert.deepEqual(dialogs, [{ type: 'confirm', message: emptyFolderOffer }]);
    assert.deepEqual(await listOpfsFolder(page, 'empty-yes'), ['index.html']);
    assert.equal((await readOpfsFile(page, 'empty-yes', 'index.html')).length, 0);
    assert.deepEqual(await rows(page), [{ badge: 'HTML', name: 'index.html', active: true, current: messages.currentFileMark }]);
  });
});

test('declining the offer leaves the empty state, whose button then creates index.html', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    page.answerDialog = () => false;
    await openFolderAndList(page, 'empty-no', {});
    assert.equal(dialogs.length, 1);
    assert.equal(await isHidden(page, '#workspace-view'), false);
    assert.equal(await page.textContent('#file-list .empty-file-tree p'), messages.noFilesYet);
    assert.equal(await page.textContent('#btn-empty-create-starter'), messages.createIndexFirst);
    assert.deepEqual(await listOpfsFolder(page, 'empty-no'), []);

    page.answerDialog = () => true;
    await page.click('#btn-empty-create-starter');
    await page.waitForSelector('#file-list .file-item.active');
    assert.deepEqual(await listOpfsFolder(page, 'empty-no'), ['index.html']);
  });
});

test('a folder holding only blocked or unsupported files counts as empty', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    page.answerDialog = () => false;
    await openFolderAndList(page, 'all-blocked', {
      '.env': 'x',
      'node_modules/a/index.html': 'x',
      'README': 'x',
      'app.ts': 'x',
    });
    assert.deepEqual(dialogs, [{ type: 'confirm', message: emptyFolderOffer }]);
    assert.equal(await page.locator('#file-list .empty-file-tree').count(), 1);
  });
});

test('a folder without index.html opens its first file with no offer', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    await openFolderAndList(page, 'no-index', { 'b.css': 'b {}', 'a.js': '1', 'sub/index.html': 'x' });
    await page.waitForSelector('#file-list .file-item.active');
    assert.deepEqual(dialogs, []);
    const active = (await rows(page)).filter((row) => row.active);
    assert.equal(active.length, 1);
    assert.equal(await page.textContent('#active-tab-name'), active[0].name);
  });
});

test('file names with markup characters are shown as text', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    const name = '<img src=x onerror=alert(1)>&amp;.html';
    await openFolderAndList(page, 'markup', { 'index.html': '', [name]: '<p>x</p>' });
    const row = page.locator('#file-list .file-item', { hasText: '<img' });
    assert.equal(await row.locator('.file-name').textContent(), name);
    assert.equal(await row.locator('.file-name').getAttribute('title'), name);
    assert.equal(await page.locator('#file-list img').count(), 0, 'no element made from the name');
    assert.deepEqual(dialogs.filter((dialog) => dialog.type === 'alert'), []);
  });
});

test('the file list says it is loading while a folder is read', async () => {
  await withPage({ shared: true }, async ({ page }) => {
    await fillOpfsFolder(page, 'slow', { 'index.html': '<p>x</p>' });
    // A stand-in folder handle whose walk waits until the test lets it go on.
    await page.evaluate(() => {
      let release;
      window.releaseWalk = new Promise((resolve) => (release = resolve));
      window.letWalkGo = release;
      window.showDirectoryPicker = async () => {
        const real = await (await navigator.storage.getDirectory()).getDirectoryHandle('slow');
        return {
          kind: 'directory',
          name: 'slow',
          async *entries() {
            await window.releaseWalk;
            yield* real.entries();
          },
          getFileHandle: (...args) => real.getFileHandle(...args),
          getDirectoryHandle: (...args) => real.getDirectoryHandle(...args),
          removeEntry: (...args) => real.removeEntry(...args),
        };
      };
    });
    await clickThroughFolderModal((selector) => page.click(selector));
    await page.waitForSelector('#file-list .file-tree-loading');
    assert.equal(await page.textContent('#file-list'), messages.filesLoading);
    await page.evaluate(() => window.letWalkGo());
    await page.waitForSelector('#file-list .file-item.active');
    assert.equal(await page.locator('#file-list .file-tree-loading').count(), 0);
  });
});

// A nested folder whose first files are large and whose later ones are small, so that
// reads running side by side finish out of order.
function nestedFolder() {
  const files = {};
  const sizes = [300000, 120000, 40, 60000, 10, 200000, 5, 80000];
  for (let index = 0; index < 48; index += 1) {
    const folder = ['', 'a/', 'a/deep/', 'b/', 'b/c/d/', '한글/'][index % 6];
    const size = sizes[index % sizes.length];
    const line = `파일 ${index} `;
    files[`${folder}f${String(index).padStart(2, '0')}.txt`] = line.repeat(Math.ceil(size / line.length));
  }
  files['img/pic.png'] = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0xff, 0x00, 0x10]);
  files['node_modules/x.js'] = 'never read';
  files['a/.hidden/y.js'] = 'never read';
  return files;
}

// The project's files in the order a plain depth-first walk of the browser's folder listing
// meets them, one folder after the other.
function walkOrder(page, name) {
  return page.evaluate(async (name) => {
    const paths = [];
    const walk = async (folder, prefix) => {
      for await (const [entryName, entry] of folder.entries()) {
        const path = prefix ? `${prefix}/${entryName}` : entryName;
        if (entry.kind === 'directory') await walk(entry, path);
        else paths.push(path);
      }
    };
    await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(name), '');
    return paths;
  }, name);
}

const readable = (files) => (path) => path in files && !/node_modules|\.hidden/.test(path);

// Holds every file read of the page (FileSystemFileHandle.getFile) until the test lets a
// number of them go with window.allowReads(n); records how many were held at most at once.
function gateFileReads(page) {
  return page.evaluate(() => {
    const realGetFile = FileSystemFileHandle.prototype.getFile;
    const waiting = [];
    let allowed = 0;
    window.readsHeld = { now: 0, most: 0 };
    window.allowReads = (count) => {
      for (let index = 0; index < count; index += 1) {
        if (waiting.length > 0) waiting.shift()();
        else allowed += 1;
      }
    };
    FileSystemFileHandle.prototype.getFile = async function getFile() {
      window.readsHeld.now += 1;
      window.readsHeld.most = Math.max(window.readsHeld.most, window.readsHeld.now);
      await new Promise((resolve) => {
        if (allowed > 0) {
          allowed -= 1;
          resolve();
        } else {
          waiting.push(resolve);
        }
      });
      window.readsHeld.now -= 1;
      return realGetFile.call(this);
    };
  });
}

test('a folder is read several files at a time into the map in the order of a plain walk', async () => {
  const files = nestedFolder();
  await withPage({ shared: true }, async ({ page }) => {
    await fillOpfsFolder(page, 'nested', files);
    await gateFileReads(page);
    await openFolderThroughModal(page, 'nested');
    // Nothing is let through until the reads have piled up.
    await page.waitForFunction(() => window.readsHeld.now > 1);
    // The reads asked for at once have all started by the time the page is quiet.
    await page.waitForFunction(() => {
      const { now } = window.readsHeld;
      return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(window.readsHeld.now === now))));
    });
    const held = await page.evaluate(() => window.readsHeld.now);
    assert.ok(held > 1 && held <= 16, `${held} files were being read at once`);
    await page.evaluate(() => window.allowReads(1000));
    await page.waitForSelector('#file-list .file-item.active');

    const expected = (await walkOrder(page, 'nested')).filter(readable(files));
    const map = await mapThroughZip(page);
    assert.deepEqual(
      map.map(([path]) => path),
      expected,
      'the map keeps the walk order',
    );
    for (const [path, hex] of map) {
      assert.equal(hex, Buffer.from(files[path]).toString('hex'), `${path} is read whole`);
    }
    assert.ok((await page.evaluate(() => window.readsHeld.most)) <= 16);
  });
});

test('a read that fails part-way leaves the files before it in the map, and none after', async () => {
  const files = nestedFolder();
  await withPage({ shared: true }, async ({ page, logs }) => {
    await fillOpfsFolder(page, 'breaks', files);
    const order = (await walkOrder(page, 'breaks')).filter(readable(files));
    const broken = order[20];
    await page.evaluate((brokenName) => {
      const realGetFile = FileSystemFileHandle.prototype.getFile;
      FileSystemFileHandle.prototype.getFile = async function getFile() {
        if (this.name === brokenName) throw new DOMException('gone', 'NotReadableError');
        // Later files finish first, as they may when several are read at once.
        await new Promise((resolve) => setTimeout(resolve, this.name < brokenName ? 30 : 0));
        return realGetFile.call(this);
      };
    }, broken.split('/').pop());
    await openFolderThroughModal(page, 'breaks');
    await page.waitForFunction(() => document.querySelector('#file-list .file-item'));
    await poll(() => logs.some((entry) => entry.text.startsWith('폴더 선택 취소 또는 오류:')), 'the warning');
    const map = await mapThroughZip(page);
    assert.deepEqual(
      map.map(([path]) => path),
      order.slice(0, 20),
    );
  });
});

test('the loading line counts the files read, up to the total', async () => {
  const files = nestedFolder();
  const total = Object.keys(files).filter(readable(files)).length;
  await withPage({ shared: true }, async ({ page }) => {
    await fillOpfsFolder(page, 'counted', files);
    await gateFileReads(page);
    // Every text the loading line shows, in turn.
    await page.evaluate(watchLoadingLines);
    await openFolderThroughModal(page, 'counted');
    const counted = (done) => messages.filesLoadingCount(done, total);
    await page.waitForFunction((text) => document.getElementById('file-list').textContent === text, counted(0));

    await page.evaluate(() => window.allowReads(6));
    await page.waitForTimeout(150);
    await page.evaluate(() => window.allowReads(1));
    await page.waitForFunction((text) => document.getElementById('file-list').textContent === text, counted(7));

    await page.evaluate(() => window.allowReads(1000));
    await page.waitForSelector('#file-list .file-item.active');
    const lines = await page.evaluate(() => window.loadingLines);
    assert.equal(lines[0], messages.filesLoading);
    assert.equal(lines.at(-1), counted(total));
    const counts = lines.slice(1).map((line) => {
      const match = /^파일을 불러오는 중입니다\.\.\. \((\d+)\/(\d+)\)$/.exec(line);
      assert.ok(match, line);
      assert.equal(Number(match[2]), total, line);
      return Number(match[1]);
    });
    assert.deepEqual(counts, [...counts].sort((a, b) => a - b), 'the count only grows');
    assert.ok(counts.length < total, `the line is not redrawn for every file: ${counts.join(' ')}`);
  });
});

test('a cancelled directory picker leaves the home view with a console warning only', async () => {
  await withPage({ shared: true }, async ({ page, dialogs, logs }) => {
    await openFolderThroughModal(page, null);
    await poll(() => logs.some((entry) => entry.text.startsWith('폴더 선택 취소 또는 오류:')), 'the warning');
    const warning = logs.find((entry) => entry.text.startsWith('폴더 선택 취소 또는 오류:'));
    assert.equal(warning?.type, 'warning');
    assert.deepEqual(dialogs, []);
    assert.equal(await page.locator('#modal-confirm').count(), 0, 'the modal is gone');
    assert.equal(await isHidden(page, '#home-view'), false);
  });
});

test('back home drops the project, and the recent card reopens or runs it', async () => {
  await withPage({ shared: true }, async ({ page, context, logs, previewUrl }) => {
    await openFolderAndList(page, 'recent-one', { 'index.html': '<h1>again</h1>', 'b.css': '' });
    await page.waitForSelector('#file-list .file-item.active');
    await waitForRecentRecord(page, 'recent-one');
    await page.click('#btn-back-home');
    assert.equal(await isHidden(page, '#home-view'), false);
    assert.equal(await isHidden(page, '#workspace-view'), true);
    // The list's drawn content stays until the next draw.
    assert.equal(await page.locator('#file-list .file-item').count(), 2);
    await page.waitForSelector('#recent-list .project-card:has-text("recent-one")');

    // Direct run: a new window on the virtual server, the home view stays.
    const popupPromise = context.waitForEvent('page');
    await page.click('#recent-list .project-card:has-text("recent-one") .btn-run');
    const popup = await popupPromise;
    await popup.waitForLoadState();
    assert.equal(popup.url(), `${previewUrl}/virtual-server/index.html`);
    assert.equal(await popup.textContent('h1'), 'again');
    await popup.close();
    assert.equal(await isHidden(page, '#home-view'), false);
    assert.ok(logs.some((entry) => entry.text === '[Direct Run] "recent-one" 프로젝트 로컬 서버 데모 즉시 실행 완료.'));

    // Open: back into the workspace with the files loaded again.
    await page.click('#recent-list .project-card:has-text("recent-one") .btn-open');
    await page.waitForSelector('#workspace-view:not(.hidden)');
    await page.waitForSelector('#file-list .file-item.active:has-text("index.html")');
    assert.equal(await page.textContent('#project-title'), 'recent-one');
  });
});

test('a recent project whose folder is gone is reported and removed from the list', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    await openFolderAndList(page, 'vanishing', { 'index.html': '' });
    await page.waitForSelector('#file-list .file-item.active');
    await waitForRecentRecord(page, 'vanishing');
    await page.click('#btn-back-home');
    await page.waitForSelector('#recent-list .project-card:has-text("vanishing")');
    await page.evaluate(async () => (await navigator.storage.getDirectory()).removeEntry('vanishing', { recursive: true }));

    await page.click('#recent-list .project-card:has-text("vanishing") .btn-run');
    const runFailure = '데모를 즉시 실행할 수 없습니다. 폴더가 삭제되었거나 손상되었는지 확인해 보세요.';
    await waitForDialog(page, dialogs, runFailure);
    assert.equal(await page.locator('#recent-list .project-card:has-text("vanishing")').count(), 1, 'a failed run keeps the record');

    await page.click('#recent-list .project-card:has-text("vanishing") .btn-open');
    await waitForDialog(
      page,
      dialogs,
      '이전 프로젝트 폴더를 열 수 없습니다. 컴퓨터에서 폴더가 이동되었거나 삭제되었는지 확인해 보세요.',
    );
    await page.waitForSelector('#recent-list .project-card:has-text("vanishing")', { state: 'detached' });
  });
});

async function waitForDialog(page, dialogs, message) {
  await poll(() => dialogs.some((dialog) => dialog.message === message), `the alert "${message}"`);
}

// The opening flow remembers the folder as its last step; going home before that finishes
// would draw the list without it.
async function waitForRecentRecord(page, name) {
  // Without a version, so that a look before the page's first open does not make the
  // database at the page's version without its stores.
  const recentNames = () =>
    page.evaluate(
      (databaseName) =>
        new Promise((resolve) => {
          const request = indexedDB.open(databaseName);
          request.onerror = () => resolve([]);
          request.onsuccess = () => {
            const db = request.result;
            if (!db.objectStoreNames.contains('projects')) {
              db.close();
              resolve([]);
              return;
            }
            const all = db.transaction('projects').objectStore('projects').getAll();
            all.onsuccess = () => {
              db.close();
              resolve(all.result.map((record) => record.id));
            };
            all.onerror = () => {
              db.close();
              resolve([]);
            };
          };
        }),
      pageDatabase.name,
    );
  await poll(async () => (await recentNames()).includes(name), `the folder "${name}" remembered`);
}
