// The question asked when a project opens with drafts left from an earlier run: a modal that
// names each file, says how many lines its draft changes and shows the first of them, with a
// checkbox per file (all ticked), so that nothing comes back into the editor, nor runs in the
// preview, before the pupil has seen what it is.

import { messages } from '../base/messages.js';
import { holdFocus } from './modal-focus.js';

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// One file's row: its checkbox with the file's name, the counts, and the lines shown.
function offerRow({ path, added, removed, shown, more }, index) {
  const row = element('li', 'drafts-offer-file');
  const label = element('label', 'drafts-offer-choice');
  const box = element('input');
  box.type = 'checkbox';
  box.checked = true;
  box.value = path;
  const summaryId = `drafts-offer-summary-${index}`;
  box.setAttribute('aria-describedby', summaryId);
  label.append(box, element('span', 'drafts-offer-name', messages.draftsOfferFile(path)));
  const summary = element('p', 'drafts-offer-summary', messages.draftsOfferChanges(added, removed));
  summary.id = summaryId;
  row.append(label, summary);
  if (shown.length > 0) {
    const list = element('ul', 'drafts-offer-lines');
    list.setAttribute('aria-label', messages.draftsOfferLinesLabel(path));
    for (const { kind, text } of shown) {
      const line = element('li', `drafts-offer-line ${kind}`);
      const sign = element('span', 'drafts-offer-sign', kind === 'added' ? '+' : '−');
      sign.setAttribute('aria-hidden', 'true');
      const said = element('span', 'visually-hidden', `${kind === 'added' ? messages.draftsOfferAdded : messages.draftsOfferRemoved}: `);
      line.append(sign, said, element('code', '', text));
      list.append(line);
    }
    row.append(list);
  }
  if (more > 0) row.append(element('p', 'drafts-offer-more', messages.draftsOfferMoreLines(more)));
  return row;
}

function buildOffer(offers) {
  const overlay = element('div', 'modal-overlay drafts-offer-overlay');
  overlay.id = 'drafts-offer';
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-modal', 'true');
  overlay.setAttribute('aria-labelledby', 'drafts-offer-title');
  overlay.setAttribute('aria-describedby', 'drafts-offer-lead');
  const box = element('div', 'modal-box drafts-offer-box');
  const title = element('h2', '', messages.draftsOfferTitle);
  title.id = 'drafts-offer-title';
  const lead = element('p', 'drafts-offer-lead', messages.draftsOfferLead);
  lead.id = 'drafts-offer-lead';
  const list = element('ul', 'drafts-offer-list');
  list.append(...offers.map(offerRow));
  const actions = element('div', 'drafts-offer-actions');
  const restore = element('button', 'btn btn-primary', messages.draftsOfferRestore);
  restore.type = 'button';
  restore.id = 'drafts-offer-restore';
  const discard = element('button', 'btn btn-secondary', messages.draftsOfferDiscard);
  discard.type = 'button';
  discard.id = 'drafts-offer-discard';
  actions.append(restore, discard);
  box.append(title, lead, list, actions);
  overlay.append(box);
  return { overlay, restore, discard };
}

// offers: [{ path, added, removed, shown, more }] (history-rules.js changedLines of each).
// -> Promise of the paths to bring back: the ticked ones, none for "모두 버리기", or null when
// the pupil closed the question with Escape (nothing decided: it is asked again next time).
export function askWhichDrafts(offers) {
  const { overlay, restore, discard } = buildOffer(offers);
  document.body.append(overlay);
  return new Promise((resolve) => {
    const close = (answer) => {
      release();
      overlay.remove();
      resolve(answer);
    };
    const release = holdFocus(overlay, { initial: restore, onEscape: () => close(null) });
    restore.addEventListener('click', () =>
      close([...overlay.querySelectorAll('input[type="checkbox"]:checked')].map((box) => box.value)),
    );
    discard.addEventListener('click', () => close([]));
  });
}
