// A pupil's HTML mistakes, found in the page's text (unsaved edits included) without a DOM:
// the mistakes a browser repairs silently, so that the page only looks wrong. Pure: given
// the text, its path and the project's paths, a list of findings
//   { kind, line, column, endLine, endColumn, message }
// (a missing file's finding also has `target`, the project path it names) with lines and
// columns 1-based (columns in UTF-16 units, as the editor counts them; the
// end is just after the range) and one Korean message per kind that names the tag or the
// attribute (messages.htmlChecks).
//
// The page is read with the one HTML tokenizer of the page (base/html-scanner.js), and its
// elements are followed on a stack the way a browser nests them, only as far as a mistake
// can be told from a correct page: an end tag that HTML lets a page leave out (p, li, td, …)
// is never asked for, and a mistake is told once, not again for each of its consequences.
import { messages } from './messages.js';
import { decodeAttributeValue, tokenizeHtml } from './html-scanner.js';
import { sameFileInOtherCase } from './missing-files.js';

// Elements that have no content and so no end tag.
const voidElements = new Set([
  'area', 'base', 'basefont', 'bgsound', 'br', 'col', 'embed', 'frame', 'hr', 'img', 'input',
  'keygen', 'link', 'meta', 'param', 'source', 'track', 'wbr',
]);

// Elements whose end tag HTML lets a page leave out (a browser closes them where the next
// sibling or the parent's end starts), and the three a browser makes even when unwritten.
const optionalEndElements = new Set([
  'html', 'head', 'body', 'p', 'li', 'dt', 'dd', 'rt', 'rp', 'rb', 'rtc', 'optgroup', 'option',
  'colgroup', 'caption', 'thead', 'tbody', 'tfoot', 'tr', 'td', 'th',
]);
const impliedElements = new Set(['html', 'head', 'body']);

// Inside these, "<x/>" closes x, as in XML.
const foreignRoots = new Set(['svg', 'math']);

// ---- positions ----

// -> offset => { line, column }, both 1-based; "\r\n", "\n" and "\r" end a line, as in the
// editor.
export function positionsOf(text) {
  const lineStarts = [0];
  const breaks = /\r\n?|\n/g;
  let match;
  while ((match = breaks.exec(text))) lineStarts.push(match.index + match[0].length);
  return (offset) => {
    let low = 0;
    let high = lineStarts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (lineStarts[middle] <= offset) low = middle;
      else high = middle - 1;
    }
    return { line: low + 1, column: offset - lineStarts[low] + 1 };
  };
}

// The end of the line `offset` is on (a long range is marked on its first line only).
function lineEnd(text, offset) {
  const match = /\r|\n/.exec(text.slice(offset, offset + 2000));
  return match ? offset + match.index : Math.min(text.length, offset + 2000);
}

// ---- links to project files ----

// The project path a src/href value names, or null when it names no file of the project: an
// address with a scheme ("https:", "data:", "mailto:"), one of another host ("//"), a place
// on the page ("#top"), a folder, or a path that leaves the project. Resolved as the preview
// resolves it: from the page's folder, "/" from the project's root, "\" as "/".
export function linkedProjectPath(value, pagePath) {
  const decoded = decodeAttributeValue(value);
  if (!decoded) return null;
  let address = decoded.text.trim().replace(/\\/g, '/');
  if (address === '' || /^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(address) || address.startsWith('//')) return null;
  address = address.replace(/[?#].*$/s, '');
  if (address === '' || address.endsWith('/')) return null;
  try {
    address = decodeURIComponent(address);
  } catch {
    // a "%" that is not an escape stays as written
  }
  const parts = address.startsWith('/') ? [] : pagePath.split('/').slice(0, -1);
  for (const part of address.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length === 0) return null;
      parts.pop();
    } else {
      parts.push(part);
    }
  }
  return parts.length > 0 ? parts.join('/') : null;
}

// ---- the checks ----

// -> the findings in `text`, the page at `path`, in the order of their places. With
// `projectPaths` (the file map or a set of paths) a src/href to a project file that is not
// there is a finding too.
export function checkHtml(text, { path = 'index.html', projectPaths = null } = {}) {
  const positionOf = positionsOf(text);
  const findings = [];
  const add = (kind, from, to, message, more = {}) => {
    const start = positionOf(from);
    const end = positionOf(Math.min(text.length, Math.max(to, from + 1)));
    findings.push({ kind, line: start.line, column: start.column, endLine: end.line, endColumn: end.column, message, ...more, at: from });
  };
  const tokens = tokenizeHtml(text);
  const checks = htmlChecks(text, add, (offset) => positionOf(offset).line, laterBalances(tokens));
  const links = [];
  let hasBase = false;
  let scriptWithSource = false;
  for (let index = 0; index < tokens.length; index += 1) {
    const token = tokens[index];
    if (token.type === 'startTag') {
      const readable = checks.startTag(token);
      const named = (name) => token.attributes.some((attribute) => attribute.name === name);
      if (token.name === 'script') scriptWithSource = named('src');
      if (token.name === 'base' && named('href')) hasBase = true;
      // A tag whose quotes do not pair up has values the pupil did not mean; of an attribute
      // written twice a browser takes the first.
      if (readable && token.name !== 'base') {
        let src = null;
        let href = null;
        for (const attribute of token.attributes) {
          if (attribute.name === 'src') src ??= attribute;
          else if (attribute.name === 'href') href ??= attribute;
        }
        if (src?.valueStart != null) links.push(src);
        if (href?.valueStart != null) links.push(href);
      }
    } else if (token.type === 'endTag') {
      checks.endTag(token, index);
    } else if (token.type === 'rawText') {
      if (token.element === 'script' && scriptWithSource && /\S/.test(text.slice(token.start, token.end))) {
        const code = text.slice(token.start, token.end);
        const from = token.start + code.search(/\S/);
        const to = Math.min(token.start + code.trimEnd().length, lineEnd(text, from));
        add('script-src-with-code', from, to, messages.htmlChecks.scriptSourceWithCode);
      }
    } else if (token.type === 'comment' && !token.closed) {
      add('unterminated-comment', token.start, token.start + 4, messages.htmlChecks.unterminatedComment);
    }
  }
  checks.end();
  // A <base href> moves every relative address: the page's links are then not this
  // checker's to judge.
  if (projectPaths && !hasBase) checkLinks(links, path, projectPaths, add);
  findings.sort((a, b) => a.at - b.at);
  return findings.map(({ at, ...finding }) => finding);
}

function checkLinks(links, pagePath, projectPaths, add) {
  for (const attribute of links) {
    const target = linkedProjectPath(attribute.value, pagePath);
    if (target === null || projectPaths.has(target)) continue;
    const otherCase = sameFileInOtherCase(target, projectPaths);
    add('missing-file', attribute.valueStart, attribute.valueEnd, messages.htmlChecks.missingFile(target, otherCase), { target });
  }
}

// -> (name, index): how many more end tags than start tags of that name the page has after
// its token `index`. Asked only when an end tag matches no open element, so each name's tags
// are listed on first asking.
function laterBalances(tokens) {
  const byName = new Map();
  const listOf = (name) => {
    let list = byName.get(name);
    if (!list) {
      list = [];
      for (let index = 0; index < tokens.length; index += 1) {
        const token = tokens[index];
        if (token.name === name && token.type !== 'rawText') list.push([index, token.type === 'endTag' ? 1 : -1]);
      }
      byName.set(name, list);
    }
    return list;
  };
  return (name, after) => {
    let balance = 0;
    for (const [index, step] of listOf(name)) if (index > after) balance += step;
    return balance;
  };
}

// The checks that follow the page's elements, token by token: startTag(tag) -> whether the
// tag's attributes read as the pupil meant them, endTag(tag, index), end().
function htmlChecks(text, add, lineOf, laterBalance) {
  const { htmlChecks: say } = messages;
  // Open elements, outermost first: { name, tag, told, foreign }. `told`: a mistake about
  // this element was already given, so its closing (or not) says nothing more.
  const stack = [];
  // Elements a later end tag closed before their own end tag came: that end tag, when it
  // comes, is the same mistake.
  const closedEarly = new Map();
  const ids = new Map();
  let templateDepth = 0;
  const tagNameRange = (tag) => [tag.start, tag.start + 1 + tag.name.length];

  function tellUnclosed(element) {
    if (element.told || optionalEndElements.has(element.name)) return;
    element.told = true;
    add('unclosed-element', ...tagNameRange(element.tag), say.unclosedElement(element.name));
  }

  function pop() {
    const element = stack.pop();
    if (element.name === 'template') templateDepth -= 1;
    return element;
  }

  function checkAttributes(tag) {
    const { attributes } = tag;
    let quoteTold = false;
    for (let index = 0; index < attributes.length; index += 1) {
      const attribute = attributes[index];
      const oddName = /^[="'<]|["']/.test(attribute.name);
      // Tags have a few attributes: comparing with each earlier one is quicker than a set.
      if (!oddName && index > 0) {
        let earlier = 0;
        while (earlier < index && attributes[earlier].name !== attribute.name) earlier += 1;
        if (earlier < index) {
          const to = Math.min(attribute.end, lineEnd(text, attribute.start));
          add('duplicate-attribute', attribute.start, to, say.duplicateAttribute(tag.name, attribute.name));
        }
      }
      if (quoteTold) continue;
      // A quote in a name, a name starting with "=", or a quote inside an unquoted value: a
      // value's quotes do not pair up. The value to blame is the last quoted (or valueless)
      // one before, whose closing quote is missing.
      const quoteInValue = attribute.quote === '' && /["']/.test(attribute.value);
      if (!(quoteInValue || (oddName && !attribute.name.startsWith('<')) || !attribute.valueClosed)) continue;
      let blamed = attribute;
      if (!quoteInValue && attribute.valueClosed) {
        const before = tag.attributes.slice(0, index).reverse();
        blamed = before.find((other) => other.quote === '"' || other.quote === "'" || other.quote === null) ?? attribute;
      }
      quoteTold = true;
      add('unterminated-attribute-value', blamed.start, lineEnd(text, blamed.start), say.unterminatedValue(tag.name, blamed.name));
    }
    return quoteTold;
  }

  function checkId(tag) {
    if (templateDepth > 0) return;
    const id = tag.attributes.find((attribute) => attribute.name === 'id');
    if (!id || id.valueStart === null || id.value.trim() === '') return;
    const first = ids.get(id.value);
    if (first === undefined) {
      ids.set(id.value, id.valueStart);
      return;
    }
    add('duplicate-id', id.valueStart, id.valueEnd, say.duplicateId(id.value, lineOf(first)));
  }

  function startTag(tag) {
    const quoteTold = checkAttributes(tag);
    // "<img src=x\n<p>": the browser reads "<p" as an attribute of img, and the p is lost.
    const swallowed = tag.attributes.length === 0 ? [] : tag.attributes.filter((attribute) => /^<[a-z]/.test(attribute.name));
    if (!tag.closed && !quoteTold) add('unterminated-tag', ...tagNameRange(tag), say.unterminatedTag(tag.name));
    else if (swallowed.length > 0 && !quoteTold) add('unterminated-tag', ...tagNameRange(tag), say.unterminatedTag(tag.name));
    checkId(tag);
    const foreign = stack.length > 0 && stack[stack.length - 1].foreign;
    const closesItself = voidElements.has(tag.name) && !foreign;
    if (!closesItself && !(tag.selfClosing && (foreign || foreignRoots.has(tag.name)))) {
      stack.push({ name: tag.name, tag, told: !tag.closed, foreign: foreign || foreignRoots.has(tag.name) });
      if (tag.name === 'template') templateDepth += 1;
    }
    // The tags read as attributes still have their end tags in the page: those close them.
    for (const attribute of swallowed) {
      const name = /^<([^\s/>]*)/.exec(attribute.name)[1];
      if (!voidElements.has(name)) stack.push({ name, tag, told: true, foreign });
    }
    return tag.closed && !quoteTold;
  }

  // `index`: the end tag's place among the tokens.
  function endTag(tag, index) {
    const { name } = tag;
    let at = stack.length - 1;
    while (at >= 0 && stack[at].name !== name) at -= 1;
    if (at >= 0) {
      while (stack.length > at + 1) {
        const element = pop();
        if (!element.told && !optionalEndElements.has(element.name)) {
          tellUnclosed(element);
          closedEarly.set(element.name, (closedEarly.get(element.name) ?? 0) + 1);
        }
      }
      pop();
      return;
    }
    if (impliedElements.has(name)) return;
    if (voidElements.has(name)) {
      add('void-end-tag', tag.start, tag.end, say.voidEndTag(name));
      return;
    }
    if (closedEarly.get(name) > 0) {
      closedEarly.set(name, closedEarly.get(name) - 1);
      return;
    }
    // Closing the element the pupil is in with another name ("<h1>…</h2>"), unless that
    // element's own end tag still comes: then this end tag is one too many.
    let current = stack.length - 1;
    while (current >= 0 && optionalEndElements.has(stack[current].name)) current -= 1;
    const open = current >= 0 ? stack[current] : null;
    if (open && !open.told) {
      const stillOpen = stack.filter((element) => element.name === open.name).length;
      if (laterBalance(open.name, index) < stillOpen) {
        open.told = true;
        add('mismatched-end-tag', tag.start, tag.end, say.mismatchedEndTag(open.name, name));
        return;
      }
    }
    add('stray-end-tag', tag.start, tag.end, say.strayEndTag(name));
  }

  function end() {
    for (const element of stack) tellUnclosed(element);
  }

  return { startTag, endTag, end };
}
