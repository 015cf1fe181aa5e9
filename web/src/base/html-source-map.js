// From an element of the previewed page back to the start tag that wrote it. The preview's
// bridge describes the element by its path from the document element: [tag, index among the
// siblings of that tag] per level. The HTML text is read into the tree a browser builds from
// it — parse5 follows the standard's parsing rules, mistakes included ("<h1>…</h2>" closes
// the h1, a <p> ends at a <div>), and keeps where each start tag stands in the text — and the
// path is followed in it: elements the browser adds by itself (html, head, body, tbody when
// the text does not write them) have no start tag and are passed over, and where the path
// leaves the text (an element a script made) the last element found, its nearest ancestor
// written in HTML, is the answer.
import { parse } from 'parse5';

const elementChildren = (node) => (node.childNodes ?? []).filter((child) => child.tagName !== undefined);

// -> { start, end } of the start tag that wrote the element at `path` (or of its nearest
// ancestor written in the text), or null when not even the first level is in the text.
export function findSourceElement(html, path) {
  let node = parse(html, { sourceCodeLocationInfo: true });
  let found = null;
  for (const [name, index] of path) {
    const next = elementChildren(node).filter((child) => child.tagName === name)[index];
    if (!next) break;
    node = next;
    const startTag = next.sourceCodeLocation?.startTag;
    if (startTag) found = { start: startTag.startOffset, end: startTag.endOffset };
  }
  return found;
}
