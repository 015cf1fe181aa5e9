// A pupil's HTML mistakes, found in the page's text (unsaved edits included) without a DOM:
// the mistakes a browser repairs silently, so that the page only looks wrong, and the names
// HTML does not have (an element, an attribute of an element; base/html-names.js), with the
// near name where there is one. Pure: given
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
// is never asked for, and a mistake is told once, not again for each of its consequences:
// after it the page is read as the pupil meant it (a tag without ">" still opens what it
// took in), and after one that makes the browser read the rest otherwise (a quote or a
// comment never closed) the nesting is not judged any more.
import { messages } from './messages.js';
import { decodeAttributeValue, tokenizeHtml } from './html-scanner.js';
import { nearFileName, sameFileInOtherCase } from './missing-files.js';
import { describesAttributesOf, elementAttributes, htmlElementNames, isKnownElement, isOpenAttribute } from './html-names.js';
import { closestName } from './did-you-mean.js';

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
      checks.runOn();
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
    const near = otherCase ? null : nearFileName(target, projectPaths);
    add('missing-file', attribute.valueStart, attribute.valueEnd, messages.htmlChecks.missingFile(target, otherCase, near), { target });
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

// Start tags that end an open <p> (a browser closes the paragraph in front of them), and the
// elements past which it does not look for one.
const closesParagraph = new Set([
  'address', 'article', 'aside', 'blockquote', 'center', 'details', 'dialog', 'dir', 'div', 'dl', 'fieldset',
  'figcaption', 'figure', 'footer', 'form', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'header', 'hgroup', 'hr', 'main',
  'menu', 'nav', 'ol', 'p', 'pre', 'search', 'section', 'summary', 'table', 'ul', 'xmp', 'listing', 'plaintext',
]);
const paragraphScopeEnds = new Set(['applet', 'button', 'caption', 'html', 'marquee', 'object', 'table', 'td', 'th', 'template']);

// Elements of SVG and MathML whose content is HTML again (a <br> in a <foreignObject> is
// HTML's <br>).
const integrationPoints = new Set(['foreignobject', 'desc', 'title', 'annotation-xml', 'mi', 'mo', 'mn', 'ms', 'mtext']);

// The checks that follow the page's elements, token by token: startTag(tag) -> whether the
// tag's attributes read as the pupil meant them, endTag(tag, index), runOn(), end().
function htmlChecks(text, add, lineOf, laterBalance) {
  const { htmlChecks: say } = messages;
  // Open elements, outermost first: { name, tag, told, foreign }. `told`: a mistake about
  // this element was already given, so its closing (or not) says nothing more. `foreign`:
  // the element is SVG's or MathML's.
  const stack = [];
  // Elements a later end tag closed before their own end tag came: that end tag, when it
  // comes, is the same mistake.
  const closedEarly = new Map();
  const ids = new Map();
  let templateDepth = 0;
  // Set by a mistake after which the browser reads the rest of the page otherwise than it is
  // written (a value whose quote runs over lines, a tag or a comment never closed): the
  // nesting after it is then not judged, as every finding there would be that one mistake.
  let runningOn = false;
  // The block start tags that ended an open paragraph ("<p><h1>"), for the "</p>" that then
  // comes without its paragraph.
  const endedParagraphs = [];
  const tagNameRange = (tag) => [tag.start, tag.start + 1 + tag.name.length];
  const count = (map, name, step) => map.set(name, (map.get(name) ?? 0) + step);

  function tellUnclosed(element) {
    if (element.told || optionalEndElements.has(element.name) || runningOn) return;
    element.told = true;
    add('unclosed-element', ...tagNameRange(element.tag), say.unclosedElement(element.name));
  }

  function pop() {
    const element = stack.pop();
    if (element.name === 'template') templateDepth -= 1;
    return element;
  }

  // What is wrong with a tag's attributes as a whole -> { quote: the attribute whose quotes
  // do not pair up } | { unterminated: true } (its ">" is missing, so that it took in the
  // next tag or the code after it) | null.
  function tagProblem(tag) {
    const { attributes } = tag;
    for (let index = 0; index < attributes.length; index += 1) {
      const attribute = attributes[index];
      // A "<" in a name: the tag ran into the next one, before any quote went wrong; code in
      // names ("check()", "{"): it ran into a script's text.
      if (attribute.name.includes('<') || /[(){};`]/.test(attribute.name)) return { unterminated: true };
      // A quote in a name, a name starting with "=", or a quote inside an unquoted value: a
      // value's quotes do not pair up. The value to blame is the last quoted (or valueless)
      // one before, whose closing quote is missing.
      const oddName = /^[="']|["']/.test(attribute.name);
      const quoteInValue = attribute.quote === '' && /["']/.test(attribute.value);
      if (!(quoteInValue || oddName || !attribute.valueClosed)) continue;
      let blamed = attribute;
      if (!quoteInValue && attribute.valueClosed) {
        // A value that took in markup or the next attribute's name ('src="a.png alt="') is the
        // one whose closing quote is missing; else the last quoted or valueless one.
        const before = attributes.slice(0, index);
        blamed =
          before.find((other) => other.quote && /[<>\r\n]|=$/.test(other.value)) ??
          before.reverse().find((other) => other.quote === '"' || other.quote === "'" || other.quote === null) ??
          attribute;
      }
      return { quote: blamed };
    }
    return tag.closed ? null : { unterminated: true };
  }

  function checkAttributeNames(tag, known) {
    const { attributes } = tag;
    for (let index = 0; index < attributes.length; index += 1) {
      const attribute = attributes[index];
      const to = Math.min(attribute.end, lineEnd(text, attribute.start));
      // Tags have a few attributes: comparing with each earlier one is quicker than a set.
      let earlier = 0;
      while (earlier < index && attributes[earlier].name !== attribute.name) earlier += 1;
      if (earlier < index) {
        add('duplicate-attribute', attribute.start, to, say.duplicateAttribute(tag.name, attribute.name));
      } else if (known && !known.includes(attribute.name) && !isOpenAttribute(attribute.name)) {
        const close = closestName(attribute.name, known, { short: true });
        if (close || describesAttributesOf(tag.name)) {
          add('unknown-attribute', attribute.start, attribute.nameEnd, say.unknownAttribute(tag.name, attribute.name, close?.name));
        }
      }
    }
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

  // A block start tag ends the paragraph it stands in, as a browser reads it.
  function endParagraph(tag) {
    let at = stack.length - 1;
    while (at >= 0 && stack[at].name !== 'p' && !paragraphScopeEnds.has(stack[at].name) && !stack[at].foreign) at -= 1;
    if (at < 0 || stack[at].name !== 'p') return;
    while (stack.length > at + 1) {
      const element = pop();
      if (!optionalEndElements.has(element.name)) count(closedEarly, element.name, 1);
    }
    pop();
    endedParagraphs.push(tag);
  }

  // "<footer<p>": a start tag whose ">" is missing right before the next tag, which a
  // browser reads as one element of a strange name. Told once; read as the pupil meant it.
  function runTogetherTags(tag) {
    const [first, ...rest] = tag.name.split('<');
    add('unterminated-tag', tag.start, tag.start + 1 + first.length, say.unterminatedTag(first));
    for (const name of [first, ...rest.map((part) => part.replace(/^\//, ''))]) {
      if (name && !voidElements.has(name) && !tag.name.includes(`</${name}`)) stack.push({ name, tag, told: true, foreign: false });
    }
    return false;
  }

  function startTag(tag) {
    if (tag.name.includes('<')) return runTogetherTags(tag);
    const parent = stack.at(-1);
    const inForeign = parent ? parent.foreign && !integrationPoints.has(parent.name) : false;
    const foreign = inForeign || foreignRoots.has(tag.name);
    const problem = tagProblem(tag);
    if (problem?.quote) {
      const blamed = problem.quote;
      add('unterminated-attribute-value', blamed.start, lineEnd(text, blamed.start), say.unterminatedValue(tag.name, blamed.name));
      if (/[\r\n]/.test(blamed.value) || !blamed.valueClosed) runningOn = true;
    } else if (problem?.unterminated) {
      add('unterminated-tag', ...tagNameRange(tag), say.unterminatedTag(tag.name));
      if (!tag.closed) runningOn = true;
    } else {
      checkAttributeNames(tag, foreign ? null : elementAttributes(tag.name));
    }
    if (!problem?.unterminated && !isKnownElement(tag.name)) {
      const close = closestName(tag.name, htmlElementNames);
      add('unknown-element', ...tagNameRange(tag), say.unknownElement(tag.name, close?.name));
    }
    checkId(tag);
    if (!foreign && closesParagraph.has(tag.name)) endParagraph(tag);
    const closesItself = voidElements.has(tag.name) && !inForeign;
    if (tag.selfClosing && !foreign && !closesItself && !problem && !runningOn) {
      add('self-closed-element', ...tagNameRange(tag), say.selfClosedElement(tag.name));
    }
    // "<div/>" is told once; the page is then read as the pupil meant it (an empty element),
    // so that its consequences (the outer element's end tag closing it) are not told again.
    if (!closesItself && !tag.selfClosing) {
      stack.push({ name: tag.name, tag, told: Boolean(problem), foreign });
      if (tag.name === 'template') templateDepth += 1;
    }
    // The tags read as attributes are read as the pupil meant them: a start tag opens its
    // element (its end tag still comes), an end tag ("<", then its name) closes its own.
    if (problem?.unterminated) {
      tag.attributes.forEach((attribute, index) => {
        const name = /^<([a-z][^\s/>]*)/.exec(attribute.name)?.[1];
        if (name && !voidElements.has(name)) stack.push({ name, tag, told: true, foreign: foreign || foreignRoots.has(name) });
        const next = tag.attributes[index + 1];
        if (attribute.name === '<' && next) closeSilently(next.name);
      });
    }
    return !problem;
  }

  // An end tag with something before its ">": attributes, or the next tag it took in.
  function endTagExtra(tag) {
    const extra = text.slice(tag.extra.start, tag.extra.end);
    const taken = /<([a-zA-Z][^\s/>]*)/.exec(extra);
    const takenEnd = /<\/([a-zA-Z][^\s/>]*)/.exec(extra);
    if (taken || takenEnd || extra.includes('<')) {
      add('unterminated-tag', tag.start, tag.start + 2 + tag.name.length, say.unterminatedEndTag(tag.name));
      // The tag it took in is read as the pupil meant it: a start tag opens its element (after
      // this end tag closed its own), an end tag ("</ul\n</nav>") closes its element.
      return { opens: taken?.[1].toLowerCase() ?? null, closes: takenEnd?.[1].toLowerCase() ?? null };
    }
    const attribute = /^[^\s=/>]+/.exec(extra)?.[0] ?? extra;
    add('end-tag-attribute', tag.extra.start, tag.extra.end, say.endTagAttribute(tag.name, attribute));
    return null;
  }

  // Closes the open element `name` without a word, as the end tag a broken end tag took in.
  function closeSilently(name) {
    const at = stack.findLastIndex((element) => element.name === name);
    if (at < 0) return;
    while (stack.length > at) pop();
  }

  // `index`: the end tag's place among the tokens.
  function endTag(tag, index) {
    const { name } = tag;
    const taken = tag.extra ? endTagExtra(tag) : null;
    if (taken) {
      endTag({ ...tag, extra: null }, index);
      if (taken.closes) closeSilently(taken.closes);
      if (taken.opens && !voidElements.has(taken.opens)) {
        const parent = stack.at(-1);
        const foreign = (parent ? parent.foreign && !integrationPoints.has(parent.name) : false) || foreignRoots.has(taken.opens);
        stack.push({ name: taken.opens, tag, told: true, foreign });
      }
      return;
    }
    let at = stack.length - 1;
    while (at >= 0 && stack[at].name !== name) at -= 1;
    if (at >= 0) {
      while (stack.length > at + 1) {
        const element = pop();
        if (!element.told && !optionalEndElements.has(element.name)) {
          tellUnclosed(element);
          count(closedEarly, element.name, 1);
        }
      }
      pop();
      return;
    }
    if (impliedElements.has(name) || runningOn) return;
    if (voidElements.has(name)) {
      add('void-end-tag', tag.start, tag.end, say.voidEndTag(name));
      return;
    }
    if (closedEarly.get(name) > 0) {
      count(closedEarly, name, -1);
      return;
    }
    if (name === 'p' && endedParagraphs.length > 0) {
      const block = endedParagraphs.pop();
      add('block-in-paragraph', ...tagNameRange(block), say.blockInParagraph(block.name));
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

  return { startTag, endTag, end, runOn: () => (runningOn = true) };
}
