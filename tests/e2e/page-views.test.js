// The page's structure and views in Chromium: start-up, the help modal, the column toggles,
// the leave warning and dropped files.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedBrowser, isHidden, openFolderAndList, pageSettled, withPage } from './browser-harness.js';
import { poll } from './wait.js';
import { messages } from './views.js';

after(closeSharedBrowser);

// Waits until no transition or animation of the page runs.
const animationsEnded = (page) =>
  page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));

test('start-up shows the home view with its texts and the preview size 360 x 520', async () => {
  await withPage({ shared: true }, async ({ page, logs }) => {
    assert.equal(await page.title(), '톨라미 스쿨 - 초등학생을 위한 웹 로컬 서버 실행기 및 에디터');
    assert.equal(await isHidden(page, '#home-view'), false);
    assert.equal(await isHidden(page, '#workspace-view'), true);
    assert.equal(await isHidden(page, '#help-structure-modal'), true);
    assert.equal(await page.textContent('#home-view h1'), messages.appName);
    assert.equal(await page.textContent('#preview-size-label'), '360 x 520');
    // Outside the desktop host the browser button stays hidden and the run button keeps its text.
    assert.equal(await isHidden(page, '#btn-open-browser'), true);
    assert.equal(await page.textContent('#btn-header-run'), '웹 실행하기');
    assert.equal(await isHidden(page, '#desktop-launcher-panel'), true);
    const errors = logs.filter((entry) => entry.type === 'pageerror');
    assert.deepEqual(errors, [], 'no uncaught errors during start-up');
  });
});

test('the help modal closes by both buttons, the dim area and Escape, but not by a click in its box', async () => {
  await withPage({ shared: true }, async ({ page }) => {
    const closers = [
      async () => page.click('#help-structure-modal button[aria-label="설명 닫기"]'),
      async () => page.click('#help-structure-modal .help-confirm'),
      // the overlay itself, well away from the centred box
      async () => page.mouse.click(5, 300),
      async () => page.keyboard.press('Escape'),
    ];
    for (const [index, close] of closers.entries()) {
      await page.click('#btn-help-structure');
      assert.equal(await isHidden(page, '#help-structure-modal'), false, `opened before way ${index}`);
      await page.click('#help-structure-modal .help-steps');
      assert.equal(await isHidden(page, '#help-structure-modal'), false, 'a click inside the box keeps it open');
      await close();
      assert.equal(await isHidden(page, '#help-structure-modal'), true, `way ${index} closes the modal`);
    }
    // Escape while the modal is hidden changes nothing.
    await page.keyboard.press('Escape');
    assert.equal(await isHidden(page, '#help-structure-modal'), true);
    assert.equal(await isHidden(page, '#home-view'), false);
  });
});

test('the folder-selection modal opens once per click; the dim area never closes it, Escape does', async () => {
  await withPage({ shared: true }, async ({ page }) => {
    await page.click('#btn-open-folder .hero-button');
    assert.equal(await page.locator('body > .modal-overlay:not(.hidden)').count(), 1);
    assert.equal(await page.textContent('#modal-confirm'), '프로젝트 폴더 선택');
    assert.deepEqual(
      await page.$$eval('.modal-steps .m-step', (rows) => rows.map((row) => row.textContent.trim())),
      ['1컴퓨터에 새 폴더 만들기', '2비어 있어도 괜찮아요', '3선택하면 index.html 준비'],
    );
    await page.mouse.click(5, 300);
    assert.equal(await page.locator('#modal-confirm').count(), 1, 'a click on the dim area keeps the modal');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.modal-overlay:not(.hidden)').count(), 0, 'Escape closes it');
    assert.equal(await isHidden(page, '#home-view'), false);
  });
});

test('column toggles collapse and restore each column with their texts and aria-expanded', async () => {
  await withPage({ shared: true }, async ({ page }) => {
    await openFolderAndList(page, 'toggles', { 'index.html': '<p>hi</p>' });
    const look = () =>
      page.evaluate(() => {
        const button = (id) => {
          const element = document.getElementById(id);
          return [element.textContent, element.getAttribute('aria-expanded')];
        };
        return {
          sidebar: document.getElementById('sidebar-panel').classList.contains('collapsed'),
          editor: document.getElementById('editor-panel').classList.contains('collapsed'),
          right: document.querySelector('.workspace-right').classList.contains('collapsed'),
          // A collapsed side column is inert: Tab skips its hidden controls.
          inert: [document.getElementById('sidebar-panel').inert, document.querySelector('.workspace-right').inert],
          sidebarButton: button('btn-toggle-sidebar'),
          previewButton: button('btn-toggle-preview'),
          editorButton: button('btn-toggle-editor-view'),
        };
      });
    assert.deepEqual(await look(), {
      sidebar: false,
      editor: false,
      right: false,
      inert: [false, false],
      sidebarButton: ['왼쪽 메뉴 접기', 'true'],
      previewButton: ['미리보기 접기', 'true'],
      editorButton: ['에디터 숨기기', null],
    });

    await page.click('#btn-toggle-sidebar');
    await page.click('#btn-toggle-preview');
    await page.click('#btn-toggle-editor-view');
    assert.deepEqual(await look(), {
      sidebar: true,
      editor: true,
      right: true,
      inert: [true, true],
      sidebarButton: ['왼쪽 메뉴 펴기', 'false'],
      previewButton: ['미리보기 펴기', 'false'],
      editorButton: ['에디터 보이기', null],
    });
    // With all three collapsed the side columns take no width once their animations end and
    // the editor column keeps only its own toggle, so every column can come back.
    await animationsEnded(page);
    const widths = await page.evaluate(() =>
      ['#sidebar-panel', '.workspace-right'].map(
        (selector) => document.querySelector(selector).getBoundingClientRect().width,
      ),
    );
    assert.deepEqual(widths, [0, 0]);
    assert.equal(await page.isVisible('#editor-container'), false);
    assert.equal(await page.isVisible('#btn-save-file'), false);
    assert.equal(await page.isVisible('#btn-toggle-editor-view'), true);

    await page.click('#btn-toggle-sidebar');
    await page.click('#btn-toggle-preview');
    await page.click('#btn-toggle-editor-view');
    assert.deepEqual((await look()).sidebarButton, [messages.sidebarOpen, 'true']);
    assert.equal((await look()).right, false);
    assert.equal((await look()).editor, false);
    assert.deepEqual((await look()).inert, [false, false]);

    // Collapse states outlast a trip home and back into a project.
    await page.click('#btn-toggle-sidebar');
    await page.click('#btn-back-home');
    await openFolderAndList(page, 'toggles2', { 'index.html': '' });
    assert.equal((await look()).sidebar, true);
  });
});

test('the right column collapses even when the preview size set its width directly', async () => {
  await withPage({ shared: true }, async ({ page }) => {
    await openFolderAndList(page, 'right', { 'index.html': '' });
    await page.evaluate(() => {
      document.querySelector('.workspace-right').style.width = '700px';
    });
    await page.click('#btn-toggle-preview');
    await animationsEnded(page);
    const width = await page.$eval('.workspace-right', (element) => element.getBoundingClientRect().width);
    assert.equal(width, 0);
  });
});

test('files dropped on the home view are refused with advice naming the card; text shows nothing; drags never navigate', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    // The card the advice names is the home view's own.
    assert.equal(await page.textContent('#btn-open-folder .hero-button'), '앱 안에서 프로젝트 열기');
    const drop = (withFile) =>
      page.evaluate((withFile) => {
        const transfer = new DataTransfer();
        if (withFile) transfer.items.add(new File(['<p>x</p>'], 'page.html', { type: 'text/html' }));
        else transfer.setData('text/plain', 'just text');
        const over = new DragEvent('dragover', { dataTransfer: transfer, cancelable: true, bubbles: true });
        document.body.dispatchEvent(over);
        const dropped = new DragEvent('drop', { dataTransfer: transfer, cancelable: true, bubbles: true });
        document.body.dispatchEvent(dropped);
        return [over.defaultPrevented, dropped.defaultPrevented];
      }, withFile);

    assert.deepEqual(await drop(false), [true, true]);
    assert.deepEqual(dialogs, [], 'text drop shows no alert');
    assert.deepEqual(await drop(true), [true, true]);
    assert.deepEqual(dialogs, [
      {
        type: 'alert',
        message:
          '파일을 가져오려면 먼저 [앱 안에서 프로젝트 열기]로 프로젝트 폴더를 연 다음, 파일을 끌어다 놓거나 [파일 가져오기]를 눌러 주세요.',
      },
    ]);
  });
});

test('leaving the page warns only while there are unsaved changes, also from the home view', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    // A synthetic event cannot carry the returned text; the real close at the end shows that
    // the browser takes it as a leave warning.
    const leavePrevented = () =>
      page.evaluate(() => {
        const event = new Event('beforeunload', { cancelable: true });
        window.dispatchEvent(event);
        return event.defaultPrevented;
      });
    assert.equal(await leavePrevented(), false, 'a clean page leaves without a warning');

    await openFolderAndList(page, 'leave', { 'index.html': '<p>hi</p>' });
    await page.click('#btn-toggle-edit');
    await page.click('#monaco-editor-container .view-lines');
    await page.keyboard.type('x');
    assert.equal(await leavePrevented(), true, 'unsaved changes hold the page');

    // Back home after confirming: the dirty flag stays until the next project opens.
    page.answerDialog = () => true;
    await page.click('#btn-back-home');
    assert.equal(await isHidden(page, '#home-view'), false);
    assert.equal(
      dialogs.at(-1).message,
      '저장되지 않은 변경 사항이 있습니다. 저장하지 않고 프로젝트 관리실로 돌아가시겠습니까?',
    );
    assert.equal(await leavePrevented(), true, 'the home view still warns');

    await page.close({ runBeforeUnload: true });
    await poll(() => dialogs.some((dialog) => dialog.type === 'beforeunload'), 'closing asks first');
  });
});

test('the back button stays in the workspace when the pupil refuses to drop unsaved changes', async () => {
  await withPage({ shared: true }, async ({ page, dialogs }) => {
    await openFolderAndList(page, 'stay', { 'index.html': '<p>hi</p>' });
    await page.click('#btn-toggle-edit');
    await page.click('#monaco-editor-container .view-lines');
    await page.keyboard.type('x');
    page.answerDialog = () => false;
    await page.click('#btn-back-home');
    assert.equal(dialogs.at(-1).type, 'confirm');
    assert.equal(await isHidden(page, '#workspace-view'), false);
    assert.equal(await page.textContent('#project-title'), 'stay');
    assert.ok((await page.textContent('#file-list')).includes('index.html'));
  });
});

test('going home stops the pupil page in the preview, also when an edit was about to reload it', async () => {
  await withPage({}, async ({ page, dialogs }) => {
    // The pupil's page runs in its own origin: it tells its ticks to the app's page.
    const ticking = '<script>setInterval(() => parent.postMessage("tick", "*"), 50);</script>';
    await page.evaluate(() =>
      window.addEventListener('message', (event) => {
        if (event.data === 'tick') window.previewTicks = (window.previewTicks || 0) + 1;
      }),
    );
    await openFolderAndList(page, 'ticking', { 'index.html': ticking });
    await page.waitForFunction(() => window.previewTicks > 3);
    // An edit schedules a preview update; home is clicked before it is due.
    await page.click('#btn-toggle-edit');
    await page.click('#monaco-editor-container .view-lines');
    page.answerDialog = () => true;
    // The page's timers under playwright's clock, so that its time can jump ahead below.
    await page.clock.install();
    await page.keyboard.type('x');
    // From inside the page, so that the click comes well before the update is due.
    await page.evaluate(() => setTimeout(() => document.getElementById('btn-back-home').click(), 0));
    await page.waitForSelector('#home-view:not(.hidden)');
    assert.equal(dialogs.at(-1).type, 'confirm', 'the edit was there to leave');
    await page.waitForFunction(() => document.getElementById('preview-frame').getAttribute('src') === 'about:blank');
    const ticksAtHome = await page.evaluate(() => window.previewTicks);
    // Past the update's time and many of the pupil page's ticks: neither happens.
    await page.clock.runFor(1000);
    await pageSettled(page);
    assert.equal(await page.evaluate(() => window.previewTicks), ticksAtHome, 'no timer of the pupil page runs');
    assert.equal(await page.getAttribute('#preview-frame', 'src'), 'about:blank');
    assert.equal(await page.evaluate(() => document.getElementById('preview-frame').contentDocument.body.childElementCount), 0);
  });
});
