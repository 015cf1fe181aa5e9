// The main road with the keyboard alone, the same on both roads: open a folder through the
// card and its modal, open style.css from the file list, unlock the editor, indent with Tab,
// type a rule, save with Ctrl+S, see the preview take the rule, leave the editor with Ctrl+M,
// look at the file's history and go back home.
//
// Exports
//   keyRoadProject                the project walked: index.html with a heading and
//                                 style.css that colours it.
//   typedRule                     the rule typed into style.css; savedStyle, the file as saved.
//   walkMainRoadWithKeys(road)    walks it. road: { press(key) with key a name as playwright
//                                 writes it ('Tab', 'Shift+Tab', 'Enter', ' ', 'Control+s'),
//                                 type(text), evaluate(fn, arg), waitFor(fn, arg),
//                                 waitInPreview(fn, arg) (waitFor in the preview frame's page,
//                                 which runs in an origin of its own),
//                                 savedText() -> style.css as the folder holds it }.
//                                 Only keys drive the page; evaluate and the waits only look.
//   ringProject                   a small project for checkFocusRings.
//   checkFocusRings(road)         Tabs round the home view, then round the workspace with
//                                 ringProject open, and checks that every stop draws a focus
//                                 ring and that the stops include the card, the editor, the
//                                 preview frame, its resize handle, the preview switch and the
//                                 console's log. road: { press, evaluate, focus(selector),
//                                 openProject() }.

import assert from 'node:assert/strict';

export const keyRoadProject = {
  'index.html':
    '<!doctype html><html lang="ko"><head><link rel="stylesheet" href="style.css"></head><body><h1>키보드</h1></body></html>',
  'style.css': 'h1 { color: rgb(200, 0, 0); }',
};

export const typedRule = 'h1 { color: rgb(0, 0, 200); }';
export const savedStyle = `h1 { color: rgb(200, 0, 0); }\n  ${typedRule}`;

const focusMatches = (selector) => Boolean(document.activeElement?.matches(selector));

const editorFocusedOn = (path) =>
  window.monaco?.editor.getEditors()[0]?.getModel()?.uri.path === `/${path}` &&
  Boolean(document.activeElement?.closest('#monaco-editor-container'));

// Presses `key` until the focus is on `selector`, at most `limit` times.
async function pressUntilFocused(road, key, selector, limit) {
  for (let count = 0; count < limit; count += 1) {
    if (await road.evaluate(focusMatches, selector)) return;
    await road.press(key);
  }
  assert.ok(await road.evaluate(focusMatches, selector), `${key} reaches ${selector} within ${limit} presses`);
}

export async function walkMainRoadWithKeys(road) {
  // The card, its modal (Escape closes it and gives the card the focus again), then the
  // modal's button, which asks for the folder.
  await pressUntilFocused(road, 'Tab', '#btn-open-folder', 5);
  await road.press('Enter');
  await road.waitFor(focusMatches, '#modal-confirm');
  await road.press('Escape');
  await road.waitFor(() => !document.getElementById('modal-confirm') && document.activeElement?.id === 'btn-open-folder');
  await road.press(' ');
  await road.waitFor(focusMatches, '#modal-confirm');
  await road.press('Enter');
  await road.waitFor(editorFocusedOn, 'index.html');

  // The locked editor lets Tab go by, so Shift+Tab leaves it for the file list.
  await pressUntilFocused(road, 'Shift+Tab', '#file-list .file-item:has(.file-name[title="style.css"])', 40);
  await road.press('Enter');
  await road.waitFor(editorFocusedOn, 'style.css');
  const label = await road.evaluate(() =>
    document.querySelector('#monaco-editor-container textarea').getAttribute('aria-label'),
  );
  assert.match(label, /^코드 편집기: style\.css\. .*Ctrl\+M/, 'the editor is named by its file and says the way out');

  await pressUntilFocused(road, 'Shift+Tab', '#btn-toggle-edit', 10);
  await road.press(' ');
  await road.waitFor(
    () =>
      !document.getElementById('monaco-editor-container').classList.contains('read-only-mask') &&
      Boolean(document.activeElement?.closest('#monaco-editor-container')),
  );

  // In the unlocked editor Tab indents and the focus stays.
  await road.press('Control+End');
  await road.press('Enter');
  await road.press('Tab');
  assert.ok(await road.evaluate(editorFocusedOn, 'style.css'), 'Tab keeps the focus in the editor');
  await road.type(typedRule);
  await road.waitFor(
    (text) => window.monaco.editor.getEditors()[0].getModel().getValue() === text,
    savedStyle,
  );

  await road.press('Control+s');
  await road.waitFor(() => document.getElementById('sync-status').textContent.includes('저장 완료'));
  assert.equal(await road.savedText(), savedStyle);
  await road.waitInPreview(() => {
    const heading = document.querySelector('h1');
    return heading && getComputedStyle(heading).color === 'rgb(0, 0, 200)';
  });

  // Ctrl+M lets Tab leave the editor. The file's history: its list with the focus held
  // inside, a version chosen with the arrows and compared, Escape back to "기록".
  await road.press('Control+m');
  await pressUntilFocused(road, 'Shift+Tab', '#btn-file-history', 20);
  await road.press('Enter');
  await road.waitFor(focusMatches, '#btn-history-close');
  await road.waitFor(() => document.querySelectorAll('#history-list .history-item').length === 2);
  await road.press('Tab');
  await road.waitFor(focusMatches, '#history-list li:first-child .history-item');
  await road.press('ArrowDown');
  await road.waitFor(
    () =>
      document.querySelector('#history-list li:nth-child(2) .history-item').getAttribute('aria-current') === 'true' &&
      document.activeElement === document.querySelector('#history-list li:nth-child(2) .history-item') &&
      Boolean(document.querySelector('#history-diff .monaco-diff-editor')),
  );
  await road.press('Escape');
  await road.waitFor(() => document.getElementById('history-modal').classList.contains('hidden') && document.activeElement?.id === 'btn-file-history');

  // Back home, the card has the focus.
  await pressUntilFocused(road, 'Shift+Tab', '#btn-back-home', 60);
  await road.press('Enter');
  await road.waitFor(
    () =>
      !document.getElementById('home-view').classList.contains('hidden') &&
      document.activeElement?.id === 'btn-open-folder',
  );
}

export const ringProject = { 'index.html': '<p>hi</p>', 'style.css': 'p {}' };

// Runs in the page: what has the keyboard focus now, whether a ring is drawn for it (the
// editor's text area draws it on the editor's host, the preview switch on its track, the
// preview frame on its shell), and whether it is the start again. null while the focus is
// outside the page (between the last stop and the first).
function focusStop(startSelector) {
  const element = document.activeElement;
  if (!element || element === document.body) return null;
  const editorHost = element.closest('#monaco-editor-container');
  const holders = [
    ['.switch input', () => element.nextElementSibling],
    ['#preview-frame', () => element.parentElement],
  ];
  const [, holderOf] = holders.find(([selector]) => element.matches(selector)) ?? [null, () => element];
  const style = getComputedStyle(editorHost ?? holderOf());
  return {
    name: editorHost ? 'editor' : element.id || element.getAttribute('aria-label') || element.textContent.trim().slice(0, 30),
    ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2,
    again: element.matches(startSelector),
  };
}

// Tab from `start` round the page until the focus comes back to it -> the stops in between.
async function tabRound(road, start) {
  await road.focus(start);
  const stops = [];
  for (let count = 0; count < 120; count += 1) {
    await road.press('Tab');
    const stop = await road.evaluate(focusStop, start);
    if (stop?.again) return stops;
    if (stop) stops.push(stop);
  }
  throw new Error(`Tab never came back to ${start}: ${stops.map(({ name }) => name).join(', ')}`);
}

export async function checkFocusRings(road) {
  const home = await tabRound(road, '#btn-help-structure');
  assert.ok(home.some(({ name }) => name === 'btn-open-folder'), 'the card is a stop of Tab');
  await road.openProject();
  const workspace = await tabRound(road, '#btn-help-structure');
  const expectedStops = ['btn-back-home', 'editor', 'preview-frame', 'preview-resize-handle', 'server-toggle', 'console-logs'];
  for (const expected of expectedStops) {
    assert.ok(
      workspace.some(({ name }) => name === expected),
      `${expected} is a stop of Tab (stops: ${workspace.map(({ name }) => name).join(', ')})`,
    );
  }
  const ringless = [...home, ...workspace].filter(({ ring }) => !ring).map(({ name }) => name);
  assert.deepEqual(ringless, [], 'stops without a focus ring');
}
