// A pupil's CSS mistakes, found in the text without a browser: a property no browser knows
// (with the closest known one), a value word the property's grammar does not have ("flexx",
// "centre"), an at-rule that does not exist ("@meida"), a ';' missing so that a value runs
// into the next declaration, a missing ':', a block never closed or a '}' with no block, a
// selector without its '{', a colour name that does not exist, a length without its unit, a
// comment never closed. What the standard allows stays silent: numbers inside functions
// (calc, min, var fallbacks), url(…) as one piece, "<!--" and "-->" around a sheet, the
// descriptors of at-rules, vendor prefixes, system colours. The grammar comes from
// base/css-grammar.js. Works on a style sheet (checkCss) and on the declarations of a
// style="" attribute (checkDeclarations). Findings carry offsets into the text checked; the
// caller turns them into lines.
import { all as knownProperties } from 'known-css-properties';
import colorNames from 'color-name';
import { closestName } from './did-you-mean.js';
import { messages } from './messages.js';
import { atRuleDescriptors, atRuleNames, cssWideKeywords, grammarPropertyNames, isInnerAtRule, propertyGrammar } from './css-grammar.js';

const propertyList = [...new Set([...knownProperties, ...grammarPropertyNames])].filter((name) => !name.startsWith('-'));
const properties = new Set([...knownProperties, ...propertyList]);
const colors = Object.keys(colorNames);
const atRuleList = [...atRuleNames];

// Properties whose whole value may be one colour name: a wrong word there is told as a
// colour that does not exist.
const colorProperties = new Set([
  'color', 'background-color', 'border-color', 'border-top-color', 'border-right-color', 'border-bottom-color',
  'border-left-color', 'outline-color', 'text-decoration-color', 'caret-color', 'accent-color', 'fill', 'stroke',
  'column-rule-color',
]);

// What the pupil wrote, as a message quotes it: a long piece (a selector list, a value that
// took in the next lines) only by its start.
const shortened = (text) => (text.length > 40 ? `${text.slice(0, 40).trimEnd()}…` : text);

// A finding: { kind, start, end, message } with [start, end) offsets in the text checked.
const finding = (kind, start, end, message) => ({ kind, start, end, message });

// A name with a vendor's prefix ("-webkit-box", "-khtml-user-select"): each browser has its
// own, and no list holds them all.
const vendorPrefixed = (name) => /^-[a-z]+-/i.test(name) && !name.startsWith('--');

// The text with comments, strings, the address of an unquoted url(…) and the "<!--"/"-->"
// that may wrap a sheet blanked out (same length, line breaks kept), so that braces, colons
// and semicolons inside them count for nothing; the unclosed comment, if any; and a comment
// that took in the next one's start, "/*" written where "*/" was meant.
function blankCommentsAndStrings(css) {
  let out = '';
  let unclosedComment = null;
  let swallowingComment = null;
  const blank = (text) => text.replace(/[^\n]/g, ' ');
  for (let at = 0; at < css.length; ) {
    if (css.startsWith('/*', at)) {
      const close = css.indexOf('*/', at + 2);
      const end = close === -1 ? css.length : close + 2;
      if (close === -1) unclosedComment = at;
      else if (swallowingComment === null && takesInCode(css.slice(at + 2, close))) swallowingComment = at;
      out += blank(css.slice(at, end));
      at = end;
    } else if (css[at] === '"' || css[at] === "'") {
      let end = at + 1;
      while (end < css.length && css[end] !== css[at] && css[end] !== '\n') end += css[end] === '\\' ? 2 : 1;
      end = Math.min(end + 1, css.length);
      out += css[at] + blank(css.slice(at + 1, end - 1)) + (end - 1 > at ? css[end - 1] : '');
      at = end;
    } else if (css.startsWith('<!--', at) || css.startsWith('-->', at)) {
      const length = css[at] === '<' ? 4 : 3;
      out += ' '.repeat(length);
      at += length;
    } else if (/^url\(\s*[^\s"')]/i.test(css.slice(at, at + 6)) && !/[\w-]/.test(css[at - 1] ?? '')) {
      const close = css.indexOf(')', at);
      const lineEnd = css.indexOf('\n', at);
      if (close === -1 || (lineEnd !== -1 && lineEnd < close)) {
        out += css[at];
        at += 1;
        continue;
      }
      out += `url(${' '.repeat(close - at - 4)})`;
      at = close + 1;
    } else {
      out += css[at];
      at += 1;
    }
  }
  return { text: out, unclosedComment, swallowingComment };
}

// A comment's text that holds another comment's start after lines of rules: its own end
// was left out, and the rules up to the later comment's end are lost.
function takesInCode(body) {
  const inner = body.lastIndexOf('/*');
  return inner !== -1 && /\n/.test(body.slice(0, inner)) && /[{}]/.test(body.slice(0, inner));
}

// The value with what is inside its functions' brackets blanked: only its top is read.
function valueTop(value) {
  let depth = 0;
  let out = '';
  for (const char of value) {
    if (char === ')' && depth > 0) depth -= 1;
    out += depth > 0 ? (char === '\n' ? '\n' : ' ') : char;
    if (char === '(') depth += 1;
  }
  return out;
}

// Where a declaration lost its ';' and the next one starts in its value: on the next line
// ("yellow\n  color: red"), or on the same line before a property's name ("red background:
// blue"). -> { at, sameLine } in `top` (the value's top) or null.
function runOnDeclaration(top) {
  const nextLine = /\n\s*([a-zA-Z-]+)\s*:/.exec(top);
  const sameLine = /[ \t]([a-zA-Z][a-zA-Z-]*)[ \t]*:/g;
  let match;
  while ((match = sameLine.exec(top)) && (nextLine === null || match.index < nextLine.index)) {
    if (properties.has(match[1].toLowerCase())) return { at: match.index + 1, name: match[1], sameLine: true };
  }
  return nextLine && { at: nextLine.index + nextLine[0].search(/\S/), name: nextLine[1], sameLine: false };
}

// The block a declaration is in: a style rule's, or an at-rule's, whose names are its
// descriptors (and properties), or any name of the page's own (@styleset).
const styleRule = { kind: 'rule' };

// Findings for the declarations in text[from, to).
function declarationFindings(text, from, to, findings, block = styleRule) {
  let at = from;
  while (at < to) {
    let end = text.indexOf(';', at);
    if (end === -1 || end > to) end = to;
    const raw = text.slice(at, end);
    const lead = raw.search(/\S/);
    if (lead !== -1) checkDeclaration(text, at + lead, raw.slice(lead).trimEnd(), findings, block);
    at = end + 1;
  }
}

function checkDeclaration(text, start, declaration, findings, block) {
  const colon = declaration.indexOf(':');
  if (colon === -1) {
    const name = declaration.split(/\s+/)[0];
    findings.push(finding('missing-colon', start, start + declaration.length, messages.cssMissingColon(shortened(name))));
    return;
  }
  const name = declaration.slice(0, colon).trim();
  const lowered = name.toLowerCase();
  const valueAt = start + colon + 1;
  const value = declaration.slice(colon + 1);
  const top = valueTop(value);
  const runOn = runOnDeclaration(top);
  if (runOn) {
    const message = runOn.sameLine ? messages.cssMissingSemicolonBefore(name, runOn.name) : messages.cssMissingSemicolon(name);
    findings.push(finding('missing-semicolon', start, valueAt + value.slice(0, runOn.at).trimEnd().length, message));
    checkDeclaration(text, valueAt + runOn.at, value.slice(runOn.at).trim(), findings, block);
  }
  if (lowered.startsWith('--') || vendorPrefixed(lowered) || !/^[a-z-]+$/.test(lowered)) return;
  if (block.kind === 'free') return;
  if (block.kind === 'descriptors') {
    if (!block.names.has(lowered) && !properties.has(lowered)) {
      const close = closestName(lowered, block.names);
      findings.push(finding('unknown-property', start, start + name.length, messages.cssUnknownDescriptor(name, block.rule, close?.name)));
    }
    return;
  }
  if (!properties.has(lowered)) {
    const close = closestName(lowered, propertyList);
    findings.push(finding('unknown-property', start, start + name.length, messages.cssUnknownProperty(name, close?.name)));
    return;
  }
  if (runOn) return;
  checkValue(name, lowered, valueAt, value, top, findings);
}

const topWord = /(?<![\w#.@%\\-])-?[a-zA-Z_][\w-]*(?![\w(\\-])/g;
const topNumber = /(?<![\w.#%\\-])([-+]?\d*\.?\d+)(?![\w.%(\\])/g;

function checkValue(name, lowered, valueAt, value, top, findings) {
  const important = /!\s*important\s*$/i.exec(top);
  const words = important ? top.slice(0, important.index) : top;
  const grammar = propertyGrammar(lowered);
  if (!grammar) return;
  const isColor = colorProperties.has(lowered);
  if (!grammar.free && !/\b(?:var|env|attr)\(/i.test(value)) {
    for (const match of words.matchAll(topWord)) {
      const word = match[0];
      const lower = word.toLowerCase();
      if (grammar.words.has(lower) || cssWideKeywords.has(lower) || vendorPrefixed(lower)) continue;
      if (isColor && colorNames[lower]) continue;
      const at = valueAt + match.index;
      const candidates = [...grammar.words].filter((candidate) => !vendorPrefixed(candidate));
      if (isColor) {
        const close = closestName(lower, colors);
        findings.push(finding('unknown-color', at, at + word.length, messages.cssUnknownColor(word, close?.name)));
      } else {
        const close = closestName(lower, candidates);
        findings.push(finding('unknown-value', at, at + word.length, messages.cssUnknownValue(name, word, close?.name)));
      }
    }
  }
  if (grammar.lengths && !grammar.numbers) {
    for (const match of words.matchAll(topNumber)) {
      if (Number(match[1]) === 0) continue;
      const at = valueAt + match.index;
      findings.push(finding('missing-unit', at, at + match[1].length, messages.cssMissingUnit(name, match[1])));
    }
  }
}

// The kind of block an at-rule opens: one that holds rules (@media, @keyframes), one of
// descriptors (@font-face), or one of names of the page's own (@styleset inside
// @font-feature-values) or of an at-rule that does not exist.
function atRuleBlock(name) {
  const bare = name.toLowerCase().replace(/^@-[a-z]+-/, '@');
  const descriptors = atRuleDescriptors(bare);
  if (descriptors) return { kind: 'descriptors', rule: name, names: new Set(descriptors) };
  // An at-rule this checker does not know is told once; what its block holds is not judged.
  if (!atRuleNames.has(bare)) return { kind: 'free' };
  return isInnerAtRule(bare) ? { kind: 'free' } : { kind: 'rules' };
}

// An at-rule's name as written at `start` (e.g. "@meida"), told when the standard has none
// such and it carries no vendor's prefix.
function checkAtRuleName(text, start, findings) {
  const name = /^@[\w-]*/.exec(text.slice(start, start + 80))[0];
  const lowered = name.toLowerCase();
  if (name === '@' || atRuleNames.has(lowered) || /^@-[a-z]+-/.test(lowered)) return;
  const close = closestName(lowered, atRuleList);
  findings.push(finding('unknown-at-rule', start, start + name.length, messages.cssUnknownAtRule(name, close?.name)));
}

// Findings of a style sheet (a .css file or a <style> element's text).
export function checkCss(css) {
  const { text, unclosedComment, swallowingComment } = blankCommentsAndStrings(css);
  const findings = [];
  if (unclosedComment !== null) findings.push(finding('unclosed-comment', unclosedComment, unclosedComment + 2, messages.cssUnclosedComment));
  if (swallowingComment !== null) findings.push(finding('unclosed-comment', swallowingComment, swallowingComment + 2, messages.cssCommentRunsOn));
  // The blocks open around the current point: { at (of '{'), selector, start, block }.
  const open = [];
  let segmentStart = 0;
  const lead = (from, to) => from + text.slice(from, to).search(/\S|$/);
  for (let at = 0; at < text.length; at += 1) {
    const char = text[at];
    if (char === '{') {
      const start = lead(segmentStart, at);
      const selector = text.slice(start, at).trim();
      const parent = open.at(-1)?.block;
      let block = styleRule;
      if (selector.startsWith('@')) {
        checkAtRuleName(text, start, findings);
        block = atRuleBlock(/^@[\w-]*/.exec(selector)[0]);
      } else if (parent && parent.kind !== 'rules' && parent.kind !== 'rule') {
        block = parent;
      }
      open.push({ at, selector, start, block });
      segmentStart = at + 1;
    } else if (char === '}') {
      const closed = open.pop();
      if (!closed) {
        // A selector's '{' left out: "h1 color: red; }" reads as declarations at the top.
        const before = text.slice(segmentStart, at);
        if (/:/.test(before)) {
          const from = lead(segmentStart, at);
          const selector = before.trim().split(/\s+/)[0];
          findings.push(finding('missing-open-brace', from, from + selector.length, messages.cssMissingOpenBrace(shortened(selector))));
        } else {
          findings.push(finding('stray-close-brace', at, at + 1, messages.cssStrayCloseBrace));
        }
      } else if (closed.block.kind !== 'rules') {
        declarationFindings(text, segmentStart, at, findings, closed.block);
      }
      segmentStart = at + 1;
    } else if (char === ';' && (open.length === 0 || open.at(-1).block.kind === 'rules')) {
      // Between rules only @-rules end with ';' ("@import …;"); anything else lost its block.
      const before = text.slice(segmentStart, at);
      const from = lead(segmentStart, at);
      if (before.trim().startsWith('@')) {
        checkAtRuleName(text, from, findings);
      } else if (/:/.test(before)) {
        const selector = before.trim().split(/\s+/)[0];
        findings.push(finding('missing-open-brace', from, from + selector.length, messages.cssMissingOpenBrace(shortened(selector))));
        // The declarations up to the stray '}' belong to it.
        const close = text.indexOf('}', at);
        if (close !== -1 && !text.slice(at, close).includes('{')) {
          segmentStart = close + 1;
          at = close;
          continue;
        }
      }
      segmentStart = at + 1;
    }
  }
  for (const block of open) {
    findings.push(finding('unclosed-block', block.start, block.at + 1, messages.cssUnclosedBlock(shortened(block.selector || '{'))));
  }
  const rest = text.slice(segmentStart).trim();
  if (open.length === 0 && rest !== '') {
    const from = lead(segmentStart, text.length);
    if (rest.startsWith('@')) {
      checkAtRuleName(text, from, findings);
    } else {
      const selector = rest.split(/\s+/)[0];
      findings.push(finding('missing-open-brace', from, from + selector.length, messages.cssMissingOpenBrace(shortened(selector))));
    }
  }
  return findings.sort((a, b) => a.start - b.start);
}

// Findings of the declarations of a style="" attribute.
export function checkDeclarations(declarations) {
  const { text } = blankCommentsAndStrings(declarations);
  const findings = [];
  declarationFindings(text, 0, text.length, findings);
  return findings;
}
