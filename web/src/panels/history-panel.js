// The save history of the file in the editor, as a modal over the workspace: its versions
// newest first on the left, the chosen one compared with the editor's text on the right, and
// the button that takes it back. What choosing, closing and taking back do is handed in
// (bindHistoryPanel).

import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { historyTimeLabel } from '../base/time-labels.js';
import { holdFocus } from './modal-focus.js';
import { COMPARISON_ONE_COLUMN_BELOW, showComparison } from './editor.js';

let handlers = { onChoose: () => {}, onClose: () => {} };

// onChoose(index): a version was chosen (clicked, or reached with the arrow keys); onClose():
// "닫기" or Escape; onRestore(): "이 버전으로 되돌리기".
export function bindHistoryPanel({ onChoose, onClose, onRestore }) {
  handlers = { onChoose, onClose };
  dom.historyClose.addEventListener('click', () => onClose());
  dom.historyRestore.addEventListener('click', () => onRestore());
}

// Ends the open panel's hold on the focus, or null while it is closed.
let releaseFocus = null;
// Frees the comparison shown, or null.
let disposeComparison = null;
// Counts comparisons asked for, so that a slow one never replaces a later one.
let comparisons = 0;

export function openHistoryPanel(path) {
  dom.historyTitle.textContent = messages.historyTitle(path);
  dom.historyList.replaceChildren();
  comparedTime = null;
  dom.historyStatus.textContent = messages.historyLoading;
  dom.historyRestore.disabled = true;
  clearComparison();
  dom.historyModal.classList.remove('hidden');
  releaseFocus ??= holdFocus(dom.historyModal, { onEscape: () => handlers.onClose(), initial: dom.historyClose });
}

// `returnFocus`: false when the caller gives the focus to something else itself.
export function closeHistoryPanel({ returnFocus = true } = {}) {
  if (!releaseFocus) return;
  comparisons += 1;
  clearComparison();
  dom.historyModal.classList.add('hidden');
  dom.historyList.replaceChildren();
  const release = releaseFocus;
  releaseFocus = null;
  release({ returnFocus });
}

function clearComparison() {
  disposeComparison?.();
  disposeComparison = null;
  dom.historyDiff.replaceChildren();
}

const itemsOf = () => [...dom.historyList.querySelectorAll('.history-item')];

function span(className, text) {
  const element = document.createElement('span');
  element.className = className;
  element.textContent = text;
  return element;
}

// One item per version ([{ savedAt, kind, added, removed }], newest first).
export function showHistoryVersions(versions, now = new Date()) {
  if (versions.length === 0) {
    dom.historyStatus.textContent = messages.historyEmpty;
    return;
  }
  dom.historyStatus.textContent = '';
  const items = versions.map((version, index) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'history-item';
    button.dataset.index = String(index);
    // The parts are read one after the other: time, where it came from, what changed.
    button.append(
      span('history-time', historyTimeLabel(version.savedAt, now)),
      ' ',
      span('history-kind', messages.historyKinds[version.kind] ?? messages.historyKinds.save),
      ' ',
      span('history-changes', messages.historyChanges(version.added ?? 0, version.removed ?? 0)),
    );
    button.addEventListener('click', () => handlers.onChoose(index));
    button.addEventListener('keydown', (event) => moveThroughList(event, index, versions.length));
    item.append(button);
    return item;
  });
  dom.historyList.replaceChildren(...items);
}

// Up and down (Home, End) go through the versions and choose the one reached.
function moveThroughList(event, index, count) {
  const targets = { ArrowDown: index + 1, ArrowUp: index - 1, Home: 0, End: count - 1 };
  if (!(event.key in targets)) return;
  event.preventDefault();
  const target = Math.min(Math.max(targets[event.key], 0), count - 1);
  itemsOf()[target]?.focus();
  handlers.onChoose(target);
}

function markChosen(index) {
  itemsOf().forEach((item, position) => {
    if (position === index) item.setAttribute('aria-current', 'true');
    else item.removeAttribute('aria-current');
  });
}

// The chosen version was dropped from the history meanwhile (another window's saves).
export function showVersionGone(index) {
  markChosen(index);
  comparisons += 1;
  clearComparison();
  dom.historyRestore.disabled = true;
  comparedTime = null;
  dom.historyStatus.textContent = messages.historyVersionGone;
}

// The time of the version being compared with the editor's text, or null: the status line
// names the sides as the comparison draws them, side by side or one above the other.
let comparedTime = null;

function showComparedSides() {
  if (comparedTime === null) return;
  const oneColumn = dom.historyDiff.clientWidth < COMPARISON_ONE_COLUMN_BELOW;
  const text = oneColumn ? messages.historyComparingOneColumn(comparedTime) : messages.historyComparing(comparedTime);
  if (dom.historyStatus.textContent !== text) dom.historyStatus.textContent = text;
}

new ResizeObserver(showComparedSides).observe(dom.historyDiff);

// Marks the chosen item and compares its text (left, or above) with the editor's.
export async function showChosenVersion(index, { path, text, current, time }) {
  markChosen(index);
  dom.historyRestore.disabled = false;
  comparedTime = text === current ? null : time;
  if (comparedTime === null) dom.historyStatus.textContent = messages.historySameAsNow;
  else showComparedSides();
  const asked = (comparisons += 1);
  clearComparison();
  const host = document.createElement('div');
  host.className = 'history-diff-view';
  dom.historyDiff.append(host);
  const dispose = await showComparison(host, {
    path,
    original: text,
    modified: current,
    originalLabel: messages.historyVersionLabel(time),
    modifiedLabel: messages.historyCurrentLabel,
  });
  // Another version was chosen, or the panel closed, meanwhile.
  if (asked !== comparisons) {
    dispose();
    return;
  }
  disposeComparison = dispose;
}
