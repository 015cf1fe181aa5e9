// From an element of the previewed page back to the start tag that wrote it. The preview's
// bridge describes the element by its path from the document element: [tag, index among the
// siblings of that tag] per level. The HTML text is read into a tree of start tags (with
// their offsets) the way a browser nests them, and the path is followed in it: levels the
// browser adds by itself (html, head, body, tbody) are passed over when the text does not
// write them, and where the path leaves the text (an element a script made) the last
// element found, its nearest ancestor written in HTML, is the answer.
import { tokenizeHtml } from './html-scanner.js';

const voidElements = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);

// Elements a browser adds when the text leaves them out.
const impliedElements = new Set(['html', 'head', 'body', 'tbody']);

// Start tags that end an open <p>.
const closesParagraph = new Set([
  'address', 'article', 'aside', 'blockquote', 'details', 'div', 'dl', 'fieldset', 'figcaption', 'figure', 'footer',
  'form', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'header', 'hgroup', 'hr', 'main', 'menu', 'nav', 'ol', 'p', 'pre',
  'section', 'table', 'ul',
]);

// Open elements that a start tag ends when they are the innermost one: [start tag, ends].
const endedBy = new Map([
  ['li', ['li']],
  ['dt', ['dt', 'dd']],
  ['dd', ['dt', 'dd']],
  ['option', ['option']],
  ['optgroup', ['option', 'optgroup']],
  ['tr', ['td', 'th', 'tr']],
  ['td', ['td', 'th']],
  ['th', ['td', 'th']],
]);

function closeImplied(stack, name) {
  const ended = endedBy.get(name) ?? [];
  while (stack.length > 1) {
    const open = stack.at(-1).name;
    if ((open === 'p' && closesParagraph.has(name)) || ended.includes(open)) stack.pop();
    else break;
  }
}

// The elements the text writes, nested: { name, start, end, children } (offsets of the start
// tag), under a root without a name.
function sourceTree(html) {
  const root = { name: '', start: 0, end: 0, children: [] };
  const stack = [root];
  for (const token of tokenizeHtml(html)) {
    if (token.type === 'startTag') {
      closeImplied(stack, token.name);
      const node = { name: token.name, start: token.start, end: token.end, children: [] };
      stack.at(-1).children.push(node);
      if (!voidElements.has(token.name) && !token.selfClosing) stack.push(node);
    } else if (token.type === 'endTag') {
      const at = stack.findLastIndex((node) => node.name === token.name);
      if (at > 0) stack.length = at;
    }
  }
  return root;
}

// -> { start, end } of the start tag that wrote the element at `path` (or of its nearest
// ancestor written in the text), or null when not even the first level is in the text.
export function findSourceElement(html, path) {
  let node = sourceTree(html);
  let found = null;
  for (const [name, index] of path) {
    const next = node.children.filter((child) => child.name === name)[index];
    if (next) {
      node = next;
      found = next;
    } else if (!impliedElements.has(name)) {
      break;
    }
  }
  return found && { start: found.start, end: found.end };
}
