// Chromium helpers shared by the preview tests: a page with a project opened through the
// browser road (an origin-private folder handed to the directory picker).
import { openFolderThroughModal, openPage } from './browser-harness.js';

// Opens the page, opens `files` as the project "preview-project" and waits until the preview
// frame has loaded the virtual server's index.html. -> the openPage session plus `frame()`,
// the frame's current playwright Frame.
export async function openPreviewProject(files, { waitForFrame = true } = {}) {
  const session = await openPage();
  const { page } = session;
  try {
    await openFolderThroughModal(page, 'preview-project', files);
    await page.waitForSelector('#workspace-view:not(.hidden)');
    if (waitForFrame) await waitForFrameLoad(page);
  } catch (error) {
    await session.close();
    throw error;
  }
  session.frame = () => findPreviewFrame(page);
  return session;
}

function findPreviewFrame(page) {
  return page.frames().find((frame) => frame.parentFrame() === page.mainFrame()) ?? null;
}

// Waits until the preview frame shows a virtual-server page whose document has finished loading.
export async function waitForFrameLoad(page) {
  await page.waitForFunction(() => {
    const frame = document.getElementById('preview-frame');
    const doc = frame.contentDocument;
    return (
      frame.getAttribute('src')?.includes('/virtual-server/') &&
      doc?.readyState === 'complete' &&
      doc.location.href.includes('/virtual-server/')
    );
  });
}

export async function withPreviewProject(files, fn, options) {
  const session = await openPreviewProject(files, options);
  try {
    await fn(session);
  } finally {
    await session.close();
  }
}
