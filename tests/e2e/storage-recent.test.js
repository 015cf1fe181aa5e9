// The recent-project list of the home view in Chromium: records written by opening folders
// through the directory picker, the cards drawn from them, reopening, running directly and
// removing a card.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  listOpfsFolder,
  openFolderThroughModal,
  pageDatabase,
  readStoredRecord,
  withPage,
} from './browser-harness.js';
import { poll } from './wait.js';

const recordTime = async (page, name) => (await readStoredRecord(page, 'projects', name))?.updatedAt ?? null;

// Waits until the opening flow has ended with its remembered record, newer than `after`.
async function waitForRecord(page, name, after = 0) {
  return poll(async () => {
    const time = await recordTime(page, name);
    return time !== null && time > after && time;
  }, `a record for "${name}" newer than ${after}`);
}

async function openFolderFromHome(page, name, files) {
  if (await page.isVisible('#workspace-view')) await goHome(page);
  await openFolderThroughModal(page, name, files);
  await page.waitForSelector('#workspace-view:not(.hidden)');
  await page.waitForSelector('#file-list .file-item');
  return waitForRecord(page, name);
}

async function goHome(page) {
  await page.click('#btn-back-home');
  await page.waitForSelector('#home-view:not(.hidden)');
}

const cardTitles = (page) =>
  page.$$eval('#recent-list .project-card .project-card-title', (titles) =>
    titles.map((title) => title.textContent),
  );

async function waitForCardTitles(page, expected) {
  await page.waitForFunction(
    (expected) =>
      JSON.stringify(
        [...document.querySelectorAll('#recent-list .project-card-title')].map((t) => t.textContent),
      ) === JSON.stringify(expected),
    expected,
  );
}

// Writes records straight into the database, the way the page itself stores them, so that
// drawing can be checked for names and times a pupil would take long to produce.
async function putProjectRecords(page, records) {
  await page.evaluate(async ({ database: { name, version }, records }) => {
    const root = await navigator.storage.getDirectory();
    const handles = [];
    for (const record of records) {
      handles.push(await root.getDirectoryHandle(record.folder, { create: true }));
    }
    const database = await new Promise((resolve, reject) => {
      const request = indexedDB.open(name, version);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const transaction = database.transaction('projects', 'readwrite');
    records.forEach((record, index) => {
      transaction.objectStore('projects').put({
        id: record.name,
        name: record.name,
        handle: handles[index],
        updatedAt: record.updatedAt,
      });
    });
    await new Promise((resolve) => (transaction.oncomplete = resolve));
    database.close();
  }, { database: pageDatabase, records });
}

test('with no records the home view shows the empty message across the grid', async () => {
  await withPage(async ({ page }) => {
    const empty = page.locator('#recent-list > .empty-recent');
    assert.equal(await empty.count(), 1);
    assert.equal(
      await empty.textContent(),
      '이전에 작업한 프로젝트가 아직 없어요. 위의 [앱 안에서 프로젝트 열기]로 프로젝트 폴더를 열어 첫 프로젝트를 시작해 보세요!',
    );
    assert.equal(await page.locator('#recent-list .project-card').count(), 0);
    const style = await empty.evaluate((element) => {
      const computed = getComputedStyle(element);
      return { column: computed.gridColumn, align: computed.textAlign, border: computed.borderStyle };
    });
    assert.deepEqual(style, { column: '1 / -1', align: 'center', border: 'dashed' });
  });
});

test('cards come newest first, coloured by the first code unit, with names as text', async () => {
  await withPage(async ({ page }) => {
    const day = Date.UTC(2026, 2, 14, 10, 0, 0);
    // First code units 97, 98, 99, 100, 101 and 0xAC00: remainders 2, 3, 4, 0, 1 and 2.
    const records = [
      { name: 'apple', folder: 'f1', updatedAt: day + 1000 },
      { name: 'banana', folder: 'f2', updatedAt: day + 5000 },
      { name: 'cherry', folder: 'f3', updatedAt: day + 3000 },
      { name: 'date', folder: 'f4', updatedAt: day + 4000 },
      { name: 'e<b>gg</b>&amp;', folder: 'f5', updatedAt: day + 2000 },
      { name: '가나다', folder: 'f6', updatedAt: day + 6000 },
    ];
    await putProjectRecords(page, records);
    await page.reload();
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });

    const cards = await page.$$eval('#recent-list .project-card', (cards) =>
      cards.map((card) => {
        const icon = card.querySelector('.folder-icon');
        const title = card.querySelector('.project-card-title');
        return {
          icon: icon.textContent,
          color: getComputedStyle(icon).backgroundColor,
          title: title.textContent,
          tooltip: title.title,
          markupInTitle: title.children.length,
          meta: card.querySelector('.project-card-meta').textContent,
          buttons: [...card.querySelectorAll('.project-card-actions button')].map((button) => [
            button.className.split(' ').find((name) => name.startsWith('btn-') && name !== 'btn-sm'),
            button.textContent,
            button.title,
          ]),
        };
      }),
    );
    const expectedDate = await page.evaluate((time) => new Date(time).toLocaleDateString(), day);
    // Dark enough for the label's white text: #0369a1, #c2410c, #0f766e, #7c3aed, #be185d.
    const palette = {
      0: 'rgb(3, 105, 161)',
      1: 'rgb(194, 65, 12)',
      2: 'rgb(15, 118, 110)',
      3: 'rgb(124, 58, 237)',
      4: 'rgb(190, 24, 93)',
    };
    const expected = [
      ['가나다', 2],
      ['banana', 3],
      ['date', 0],
      ['cherry', 4],
      ['e<b>gg</b>&amp;', 1],
      ['apple', 2],
    ];
    assert.deepEqual(
      cards.map((card) => [card.title, card.color]),
      expected.map(([name, remainder]) => [name, palette[remainder]]),
    );
    for (const card of cards) {
      assert.equal(card.icon, 'DIR');
      assert.equal(card.tooltip, card.title);
      assert.equal(card.markupInTitle, 0, `"${card.title}" is inserted as text`);
      assert.equal(card.meta, `최종 작업: ${expectedDate}`);
      assert.deepEqual(card.buttons, [
        ['btn-run', '미리보기 새 창', ''],
        ['btn-open', '코드 열기', ''],
        ['btn-delete', '목록 삭제', '목록에서 제거'],
      ]);
    }
  });
});

test('a folder opened through the picker appears as a card and reopens from it', async () => {
  await withPage(async ({ page }) => {
    const opened = await openFolderFromHome(page, 'cookie-game', {
      'index.html': '<h1>쿠키</h1>',
      'css/style.css': 'h1 { color: red; }',
    });
    await openFolderFromHome(page, 'space-game', { 'index.html': '<h1>우주</h1>' });
    await goHome(page);
    await waitForCardTitles(page, ['space-game', 'cookie-game']);

    // Reopening from the card shows its folder in the workspace and renews its place.
    const cookieCard = page.locator('.project-card', { hasText: 'cookie-game' });
    await cookieCard.locator('.btn-open').click();
    await page.waitForSelector('#workspace-view:not(.hidden)');
    assert.equal(await page.textContent('#project-title'), 'cookie-game');
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll('#file-list .file-name')]
          .map((n) => n.textContent)
          .join(',') === 'index.html,css/style.css',
    );
    await waitForRecord(page, 'cookie-game', opened);
    await goHome(page);
    await waitForCardTitles(page, ['cookie-game', 'space-game']);

    // The records survive a reload of the page.
    await page.reload();
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    assert.deepEqual(await cardTitles(page), ['cookie-game', 'space-game']);
  });
});

test('"목록 삭제" asks with the name, keeps the card on no, and never touches the folder', async () => {
  await withPage(async ({ page, dialogs }) => {
    const files = { 'index.html': '<p>hi</p>', 'js/app.js': 'console.log(1);' };
    await openFolderFromHome(page, 'my-site', files);
    await goHome(page);
    await waitForCardTitles(page, ['my-site']);
    const question =
      '"my-site" 프로젝트를 대시보드 목록에서 제거할까요? (실제 컴퓨터 폴더는 삭제되지 않습니다)';

    page.answerDialog = () => false;
    await page.click('.project-card .btn-delete');
    assert.deepEqual(dialogs.at(-1), { type: 'confirm', message: question });
    assert.deepEqual(await cardTitles(page), ['my-site']);

    page.answerDialog = () => true;
    await page.click('.project-card .btn-delete');
    assert.deepEqual(dialogs.at(-1), { type: 'confirm', message: question });
    await page.waitForSelector('#recent-list > .empty-recent');
    // The click went no further: the card's other buttons did not run.
    assert.equal(await page.isHidden('#workspace-view'), true);
    assert.deepEqual(await listOpfsFolder(page, 'my-site'), ['index.html', 'js/app.js']);

    await page.reload();
    await page.waitForSelector('html[data-page-ready="true"]', { state: 'attached' });
    assert.equal(await page.locator('#recent-list .project-card').count(), 0);
  });
});

test('"미리보기 새 창" opens the virtual server in a new window and stays on the home view', async () => {
  await withPage(async ({ page, context, previewUrl }) => {
    await openFolderFromHome(page, 'old-game', { 'index.html': '<p>old</p>' });
    await openFolderFromHome(page, 'run-me', { 'index.html': '<p>run</p>' });
    await goHome(page);
    await waitForCardTitles(page, ['run-me', 'old-game']);

    const opened = context.waitForEvent('page');
    await page.locator('.project-card', { hasText: 'old-game' }).locator('.btn-run').click();
    const preview = await opened;
    assert.equal(preview.url(), `${previewUrl}/virtual-server/index.html`);
    assert.equal(await preview.textContent('p'), 'old', "answered from the home view's files");
    assert.equal(await page.isHidden('#workspace-view'), true);
    assert.equal(await page.isVisible('#home-view'), true);
    // Running renews the record, so the card moves to the front.
    await waitForCardTitles(page, ['old-game', 'run-me']);
  });
});
