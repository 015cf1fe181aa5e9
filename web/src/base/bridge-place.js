// Where the preview's bridge scripts go into a page: as early as they can run before the
// page's own scripts without changing what the browser builds from the rest of the text.
// That is just after the page's opening — a doctype (a script in front of it would put the
// page in quirks mode), the <html> and <head> start tags with any attributes (a script in
// front of a <head> would make the browser drop that tag and its attributes), and the
// comments and spaces between them. When the rest of that line is blank the insert goes at
// its end, so that no column of the pupil's code moves either. The insert itself has no
// line break: every line keeps its number.
import { tokenizeHtml } from './html-scanner.js';

// The opening is read from the page's first few kilobytes; only a longer one is read whole.
const FIRST_PART = 8192;

// -> { at, ended }: the offset just after the opening read in `text`, and whether something
// after the opening was seen (else the opening may go on past `text`, which is `whole` or
// the page's first part).
function readOpening(text, whole) {
  let at = 0;
  for (const token of tokenizeHtml(text)) {
    if (!whole && token.end === text.length) return { at, ended: false };
    const piece = text.slice(token.start, token.end);
    const complete =
      (token.type === 'doctype' && piece.endsWith('>')) ||
      (token.type === 'comment' && token.closed) ||
      (token.type === 'startTag' && (token.name === 'html' || token.name === 'head') && token.closed);
    if (complete) {
      at = token.end;
      if (token.name === 'head') return { at, ended: true };
    } else if (!(token.type === 'text' && /^[\s\ufeff]*$/.test(piece))) {
      return { at, ended: true };
    }
  }
  return { at, ended: false };
}

// -> the offset in `html` at which the bridges are inserted.
export function bridgeInsertOffset(html) {
  let opening = readOpening(html.slice(0, FIRST_PART), html.length <= FIRST_PART);
  if (!opening.ended) opening = readOpening(html, true);
  const { at } = opening;
  const blankRest = /^[ \t]*(?=\r|\n)/.exec(html.slice(at, at + 200));
  return blankRest ? at + blankRest[0].length : at;
}
