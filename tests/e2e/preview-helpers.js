// Chromium helpers shared by the preview tests: a page with a project opened through the
// browser road (an origin-private folder handed to the directory picker).
import { openFolderThroughModal, openPage, previewFrame } from './browser-harness.js';

// Opens the page (options as openPage's), opens `files` as the project "preview-project" and
// waits until the preview frame has loaded the virtual server's index.html. -> the openPage
// session plus `frame()`, the frame's playwright Frame.
export async function openPreviewProject(files, { waitForFrame = true, ...pageOptions } = {}) {
  const session = await openPage(pageOptions);
  const { page } = session;
  try {
    await openFolderThroughModal(page, 'preview-project', files);
    await page.waitForSelector('#workspace-view:not(.hidden)');
    if (waitForFrame) await waitForFrameLoad(page);
    session.frame = await previewFrame(page);
  } catch (error) {
    await session.close();
    throw error;
  }
  const frame = session.frame;
  session.frame = () => frame;
  return session;
}

// Waits until the preview frame shows a virtual-server page whose document has finished
// loading (read through the frame itself: it may run in another origin).
export async function waitForFrameLoad(page) {
  await page.waitForFunction(() => document.getElementById('preview-frame').getAttribute('src')?.includes('/virtual-server/'));
  const frame = await previewFrame(page);
  await frame.waitForFunction(() => location.href.includes('/virtual-server/') && document.readyState === 'complete');
}

export async function withPreviewProject(files, fn, options) {
  const session = await openPreviewProject(files, options);
  try {
    await fn(session);
  } finally {
    await session.close();
  }
}
