// The question that offers drafts back when a project opens, read and answered in the page
// the same way in either engine: pass these functions to page.evaluate (Chromium) or
// pageEval (the window). They use nothing outside themselves.

// -> null while no offer is shown, else what it shows: its title, the control with the
// focus, and per file its label, whether it is ticked, its counts, the lines shown ("+ …",
// "− …") and the line about the others.
export function readDraftsOffer() {
  const offer = document.getElementById('drafts-offer');
  if (!offer) return null;
  return {
    title: offer.querySelector('h2').textContent,
    focused: document.activeElement?.id || document.activeElement?.tagName || '',
    files: [...offer.querySelectorAll('.drafts-offer-file')].map((row) => ({
      file: row.querySelector('.drafts-offer-name').textContent,
      ticked: row.querySelector('input[type="checkbox"]').checked,
      changes: row.querySelector('.drafts-offer-summary').textContent,
      lines: [...row.querySelectorAll('.drafts-offer-line')].map(
        (line) => `${line.querySelector('.drafts-offer-sign').textContent} ${line.querySelector('code').textContent}`,
      ),
      more: row.querySelector('.drafts-offer-more')?.textContent ?? '',
    })),
  };
}

// Answers the offer: `keep` lists the paths to bring back (the others are unticked), or is
// null for "모두 버리기". -> false when no offer is shown.
export function answerDraftsOffer(keep) {
  const offer = document.getElementById('drafts-offer');
  if (!offer) return false;
  if (keep === null) {
    offer.querySelector('#drafts-offer-discard').click();
    return true;
  }
  for (const box of offer.querySelectorAll('input[type="checkbox"]')) {
    if (box.checked !== keep.includes(box.value)) box.click();
  }
  offer.querySelector('#drafts-offer-restore').click();
  return true;
}

// Chromium: waits for the offer and reads it.
export async function waitForDraftsOffer(page) {
  await page.waitForSelector('#drafts-offer');
  return page.evaluate(readDraftsOffer);
}
