// Page objects of the workspace, the same on both roads: each takes a project of roads.js and
// reads or drives one part of the view through the project's driver. What runs in the page
// is a plain function (serialised to it), so the texts it compares come in as arguments.
//
// Exports
//   fileList(project)   rows() -> [{ path, active, unsaved }] in display order; unsavedPaths();
//                       open(path) (a click on its row, then the editor shows it)
//   editor(project)     path() -> the shown model's path or null; text(); waitForFile(path);
//                       unlock() (코드 수정, waited for); typeAtEnd(text) (a click into the
//                       text, Control+End, real keys); markers(owner?) -> [[owner, line, column,
//                       end column, message]] of the shown model
//   toolbar(project)    state() -> { save, saveAll (null while hidden), badge, lock }; save()
//   preview(project)    waitForLoad() (a loaded virtual-server page, newer than the one
//                       refresh() was called on); refresh() (다시 실행); text()
//   consolePanel(project)
//                       lines() -> each entry's text; firstLines() -> each entry's first line
//                       (its place, when it has one); openPlace(text) (clicks the place button
//                       with that text)
//   layoutSettled(project)
//                       waits until no transition or animation of the page runs (the
//                       columns animate their widths when the view or its size changes)
//   settledRead(project, read, ...args)
//                       read(...args) in the page once the layout has settled and two
//                       reads two frames apart agree (a resize observer redraws the next
//                       frame) -> that value
//   classroomSizes      the sizes a classroom screen gives the page, per road: a browser's
//                       viewports; the window from its default size down to its minimum
//   messages            the page's own texts (web/src/base/messages.js): tests compare with
//                       these instead of restating them.

export { messages } from '../../web/src/base/messages.js';

export const classroomSizes = {
  browser: [
    [1366, 768],
    [1024, 600],
    [980, 760],
  ],
  window: [
    [980, 760],
    [860, 640],
  ],
};
import { messages } from '../../web/src/base/messages.js';
import { poll } from './wait.js';

export function fileList(project) {
  const rowSelector = (path) => `#file-list .file-item .file-name[title="${path}"]`;
  return {
    rows: () =>
      project.evaluate(() =>
        [...document.querySelectorAll('#file-list .file-item')].map((row) => ({
          path: row.querySelector('.file-name').textContent,
          active: row.classList.contains('active'),
          unsaved: row.classList.contains('unsaved'),
        })),
      ),
    unsavedPaths: () =>
      project.evaluate(() => [...document.querySelectorAll('#file-list .file-item.unsaved .file-name')].map((name) => name.textContent)),
    async open(path) {
      await project.click(rowSelector(path));
      await editor(project).waitForFile(path);
    },
  };
}

export function editor(project) {
  return {
    path: () =>
      project.evaluate(() => {
        const model = window.monaco?.editor.getEditors()[0]?.getModel();
        return model ? decodeURIComponent(model.uri.path).replace(/^\//, '') : null;
      }),
    text: () => project.evaluate(() => window.monaco.editor.getEditors()[0].getModel().getValue()),
    waitForFile: (path) =>
      project.waitFor(
        (path) => {
          const model = window.monaco?.editor.getEditors()[0]?.getModel();
          return Boolean(model) && decodeURIComponent(model.uri.path) === `/${path}` && document.getElementById('active-tab-name').textContent === path;
        },
        { args: [path] },
      ),
    async unlock() {
      await project.click('#btn-toggle-edit');
      await project.waitFor((text) => document.getElementById('btn-toggle-edit').textContent === text, { args: [messages.lockButton] });
    },
    async typeAtEnd(text) {
      await project.click('#monaco-editor-container .view-lines');
      await project.press('Control+End');
      await project.type(text);
    },
    markers: (owner = null) =>
      project.evaluate((owner) => {
        const model = window.monaco?.editor.getEditors()[0]?.getModel();
        if (!model) return null;
        return window.monaco.editor
          .getModelMarkers({ resource: model.uri })
          .filter((marker) => owner === null || marker.owner === owner)
          .map((marker) => [marker.owner, marker.startLineNumber, marker.startColumn, marker.endColumn, marker.message]);
      }, owner),
  };
}

export function toolbar(project) {
  return {
    state: () =>
      project.evaluate(() => {
        const saveAll = document.getElementById('btn-save-all');
        return {
          save: document.getElementById('btn-save-file').textContent,
          saveAll: saveAll.classList.contains('hidden') ? null : saveAll.textContent,
          badge: document.getElementById('sync-status').textContent.trim(),
          lock: document.getElementById('btn-toggle-edit').textContent,
        };
      }),
    save: () => project.click('#btn-save-file'),
  };
}

export function preview(project) {
  return {
    // The document shown when refresh() was called carries a mark; a load is the next document
    // of the virtual server to finish loading (its pictures and style sheets answered).
    waitForLoad: () =>
      project.waitForFrame(() => location.href.includes('/virtual-server/') && document.readyState === 'complete' && !window.__tolamiTestSeen),
    async refresh() {
      await project.frameEvaluate(() => {
        window.__tolamiTestSeen = true;
      });
      await project.click('#btn-refresh-preview');
    },
    text: () => project.frameEvaluate(() => document.body?.textContent ?? ''),
  };
}

export function consolePanel(project) {
  return {
    lines: () => project.evaluate(() => [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.textContent)),
    firstLines: () =>
      project.evaluate(() => [...document.querySelectorAll('#console-logs .log-item')].map((item) => item.innerText.split('\n')[0])),
    openPlace: (text) =>
      project.evaluate((text) => {
        const button = [...document.querySelectorAll('#console-logs button.log-place')].find((place) => place.textContent === text);
        button?.click();
        return Boolean(button);
      }, text),
  };
}

export const layoutSettled = (project) =>
  project.waitFor(() => document.getAnimations().every((animation) => animation.playState !== 'running'));

const nextFrames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

export async function settledRead(project, read, ...args) {
  let last = null;
  return poll(async () => {
    await layoutSettled(project);
    await project.evaluate(nextFrames);
    const now = await project.evaluate(read, ...args);
    const same = last !== null && JSON.stringify(now) === JSON.stringify(last);
    last = now;
    return same && { value: now };
  }, `a settled ${read.name || 'read'}`).then(({ value }) => value);
}
