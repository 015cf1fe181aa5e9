// The page's views that the accessibility checks visit, in an order one page can walk
// through, the same on both roads; and the project they open.
//
// Exports
//   a11yProject                   the project's files: a page whose preview logs an error,
//                                 throws, asks for a missing picture, and a script holding a
//                                 computer-internal address (the hint box), plus an image.
//   a11yViews                     [{ name, reach(road) }] in walking order. reach brings the
//                                 page from the previous view to this one and waits until it
//                                 shows. road: { click(selector), evaluate(fn, arg),
//                                 waitFor(fn, arg), pickFolder() } where pickFolder readies
//                                 the folder modal's answer (the project) before its button is
//                                 pressed.

import { databaseName, databaseVersion } from '../../web/src/services/database.js';

export const a11yProject = {
  'index.html': [
    '<!doctype html>',
    '<html lang="ko"><head><meta charset="utf-8"><title>접근성</title>',
    '<link rel="stylesheet" href="style.css"></head>',
    '<body><h1>안녕</h1><img src="missing.png" alt="없는 그림">',
    '<script src="script.js"></script></body></html>',
  ].join('\n'),
  'style.css': 'h1 { color: rgb(200, 0, 0); }\n',
  'script.js': '// 예전 주소: C:\\Users\\pupil\\game\nconsole.error("일부러 낸 오류");\nundefinedName();\n',
  'picture.png': Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
    'base64',
  ),
};

const visible = (selector) => {
  const element = document.querySelector(selector);
  return Boolean(element) && !element.closest('.hidden') && element.getClientRects().length > 0;
};

// A project remembered from an earlier visit, written straight into the page's database, as
// the browser road writes it (the window's road keeps no recent list of its own).
async function rememberOldProject({ name, version }) {
  const request = indexedDB.open(name, version);
  const database = await new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  await new Promise((resolve, reject) => {
    const transaction = database.transaction('projects', 'readwrite');
    transaction.objectStore('projects').put({ id: '지난 숙제', name: '지난 숙제', handle: null, updatedAt: Date.now() });
    transaction.oncomplete = resolve;
    transaction.onerror = () => reject(transaction.error);
  });
  database.close();
}

export const a11yViews = [
  {
    name: 'home view without recent projects',
    reach: (road) => road.waitFor(visible, '#recent-list .empty-recent'),
  },
  {
    name: 'help modal',
    reach: async (road) => {
      await road.click('#btn-help-structure');
      await road.waitFor(visible, '#help-structure-modal .help-confirm');
    },
  },
  {
    name: 'folder modal',
    reach: async (road) => {
      await road.click('#help-structure-modal .help-confirm');
      await road.click('#btn-open-folder');
      await road.waitFor(visible, '#modal-confirm');
    },
  },
  {
    name: 'workspace with a text file in the locked editor',
    reach: async (road) => {
      await road.pickFolder();
      await road.click('#modal-confirm');
      await road.waitFor(
        () =>
          window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path === '/index.html' &&
          document.getElementById('monaco-editor-container').classList.contains('read-only-mask'),
      );
    },
  },
  {
    name: 'console with errors, an explanation, a missing file and the hint',
    reach: (road) =>
      road.waitFor(
        () =>
          document.querySelectorAll('#console-logs .log-item.error').length >= 2 &&
          document.querySelector('#console-logs .log-explain') &&
          document.querySelector('#console-logs .missing-file') &&
          !document.getElementById('fairy-box').classList.contains('hidden'),
      ),
  },
  {
    name: 'unlocked editor',
    reach: async (road) => {
      await road.click('#btn-toggle-edit');
      await road.waitFor(
        () =>
          !document.getElementById('monaco-editor-container').classList.contains('read-only-mask') &&
          !document.getElementById('btn-save-file').classList.contains('hidden'),
      );
    },
  },
  {
    name: 'unsaved edit: the orange badge, Save button and file mark',
    reach: async (road) => {
      await road.evaluate(() => window.monaco.editor.getEditors()[0].trigger('keyboard', 'type', { text: '<p>새 줄</p>' }));
      await road.waitFor(
        () =>
          document.getElementById('btn-save-file').textContent === '저장*' &&
          document.querySelector('#file-list .file-item.unsaved .file-unsaved'),
      );
    },
  },
  {
    name: 'saved: the green badge',
    reach: async (road) => {
      await road.click('#btn-save-file');
      await road.waitFor(() => document.getElementById('sync-status').textContent.includes('저장 완료'));
    },
  },
  {
    name: 'save history with a version compared',
    reach: async (road) => {
      await road.click('#btn-file-history');
      await road.waitFor(
        () =>
          document.querySelector('#history-list .history-item[aria-current="true"]') &&
          document.querySelector('#history-diff .monaco-diff-editor'),
      );
    },
  },
  {
    name: 'workspace with an image open',
    reach: async (road) => {
      await road.click('#btn-history-close');
      await road.click('#file-list .file-item .file-name[title="picture.png"]');
      await road.waitFor(visible, '#image-preview-container .image-viewer img');
    },
  },
  {
    name: 'home view with recent projects',
    reach: async (road) => {
      await road.evaluate(rememberOldProject, { name: databaseName, version: databaseVersion });
      await road.click('#btn-back-home');
      await road.waitFor(visible, '#recent-list .project-card');
    },
  },
];
