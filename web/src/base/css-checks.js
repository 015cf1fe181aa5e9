// A pupil's CSS mistakes, found in the text without a browser: a property no browser knows
// (with the closest known one), a ';' missing so that a value runs into the next line, a
// missing ':', a block never closed or a '}' with no block, a selector without its '{', a
// colour name that does not exist, a length without its unit, a comment never closed.
// Works on a style sheet (checkCss) and on the declarations of a style="" attribute
// (checkDeclarations). Findings carry offsets into the text checked; the caller turns them
// into lines.
import { all as knownProperties } from 'known-css-properties';
import colorNames from 'color-name';
import { closestName } from './did-you-mean.js';
import { messages } from './messages.js';

const properties = new Set(knownProperties);
const propertyList = knownProperties.filter((name) => !name.startsWith('-'));
const colors = Object.keys(colorNames);

// Properties whose whole value may be one colour name.
const colorProperties = new Set([
  'color', 'background-color', 'border-color', 'border-top-color', 'border-right-color', 'border-bottom-color',
  'border-left-color', 'outline-color', 'text-decoration-color', 'caret-color', 'accent-color', 'fill', 'stroke',
  'column-rule-color',
]);
// Words a colour value may be besides a colour name.
const colorKeywords = new Set(['transparent', 'currentcolor', 'inherit', 'initial', 'unset', 'revert', 'revert-layer', 'none', 'auto']);

// Properties whose numbers are lengths: a number other than 0 needs a unit.
const lengthProperties = new Set([
  'width', 'height', 'min-width', 'min-height', 'max-width', 'max-height', 'top', 'right', 'bottom', 'left',
  'margin', 'margin-top', 'margin-right', 'margin-bottom', 'margin-left', 'padding', 'padding-top', 'padding-right',
  'padding-bottom', 'padding-left', 'font-size', 'border-width', 'border-radius', 'gap', 'row-gap', 'column-gap',
  'letter-spacing', 'word-spacing', 'text-indent', 'outline-width', 'outline-offset',
]);

// A finding: { kind, start, end, message } with [start, end) offsets in the text checked.
const finding = (kind, start, end, message) => ({ kind, start, end, message });

// The text with comments and strings blanked out (same length, line breaks kept), so that
// braces, colons and semicolons inside them count for nothing; and the unclosed comment, if
// any.
function blankCommentsAndStrings(css) {
  let out = '';
  let unclosedComment = null;
  for (let at = 0; at < css.length; ) {
    if (css.startsWith('/*', at)) {
      const close = css.indexOf('*/', at + 2);
      const end = close === -1 ? css.length : close + 2;
      if (close === -1) unclosedComment = at;
      out += css.slice(at, end).replace(/[^\n]/g, ' ');
      at = end;
    } else if (css[at] === '"' || css[at] === "'") {
      let end = at + 1;
      while (end < css.length && css[end] !== css[at] && css[end] !== '\n') end += css[end] === '\\' ? 2 : 1;
      end = Math.min(end + 1, css.length);
      out += css[at] + css.slice(at + 1, end - 1).replace(/[^\n]/g, ' ') + (end - 1 > at ? css[end - 1] : '');
      at = end;
    } else {
      out += css[at];
      at += 1;
    }
  }
  return { text: out, unclosedComment };
}

// Findings for the declarations in text[from, to).
function declarationFindings(text, from, to, findings) {
  let at = from;
  while (at < to) {
    let end = text.indexOf(';', at);
    if (end === -1 || end > to) end = to;
    const raw = text.slice(at, end);
    const lead = raw.search(/\S/);
    if (lead !== -1) checkDeclaration(text, at + lead, raw.slice(lead).trimEnd(), findings);
    at = end + 1;
  }
}

function checkDeclaration(text, start, declaration, findings) {
  const end = start + declaration.length;
  const colon = declaration.indexOf(':');
  if (colon === -1) {
    const name = declaration.split(/\s+/)[0];
    findings.push(finding('missing-colon', start, end, messages.cssMissingColon(name)));
    return;
  }
  const name = declaration.slice(0, colon).trim();
  const lowered = name.toLowerCase();
  const value = declaration.slice(colon + 1);
  // The next declaration swallowed because this one has no ';': "yellow\n  color: red".
  const runOn = /\n\s*([a-zA-Z-]+)\s*:/.exec(value);
  if (runOn) {
    const valueEnd = start + colon + 1 + runOn.index;
    findings.push(finding('missing-semicolon', start, valueEnd, messages.cssMissingSemicolon(name)));
    checkDeclaration(text, valueEnd + runOn[0].search(/\S/), declaration.slice(colon + 1 + runOn.index).trim(), findings);
  }
  if (lowered.startsWith('--') || /^-(?:webkit|moz|ms|o)-/.test(lowered) || !/^[a-z-]+$/.test(lowered)) return;
  if (!properties.has(lowered)) {
    const close = closestName(lowered, propertyList);
    findings.push(finding('unknown-property', start, start + name.length, messages.cssUnknownProperty(name, close?.name)));
    return;
  }
  if (runOn) return;
  const words = value.replace(/!important/i, '').trim();
  if (colorProperties.has(lowered) && /^[a-zA-Z]+$/.test(words)) {
    const word = words.toLowerCase();
    if (!colorNames[word] && !colorKeywords.has(word)) {
      const close = closestName(word, colors);
      const at = start + colon + 1 + value.indexOf(words);
      findings.push(finding('unknown-color', at, at + words.length, messages.cssUnknownColor(words, close?.name)));
    }
  }
  if (lengthProperties.has(lowered)) {
    for (const match of words.matchAll(/(?<![\w.#-])(-?\d*\.?\d+)(?![\w.%(])/g)) {
      if (Number(match[1]) === 0) continue;
      const at = start + colon + 1 + value.indexOf(words) + match.index;
      findings.push(finding('missing-unit', at, at + match[1].length, messages.cssMissingUnit(name, match[1])));
    }
  }
}

// Findings of a style sheet (a .css file or a <style> element's text).
export function checkCss(css) {
  const { text, unclosedComment } = blankCommentsAndStrings(css);
  const findings = [];
  if (unclosedComment !== null) findings.push(finding('unclosed-comment', unclosedComment, unclosedComment + 2, messages.cssUnclosedComment));
  // [offset of '{', selector text] of the blocks open around the current point.
  const open = [];
  let segmentStart = 0;
  for (let at = 0; at < text.length; at += 1) {
    const char = text[at];
    if (char === '{') {
      const selector = text.slice(segmentStart, at).trim();
      open.push({ at, selector, start: segmentStart + text.slice(segmentStart, at).search(/\S|$/) });
      segmentStart = at + 1;
    } else if (char === '}') {
      const block = open.pop();
      if (!block) {
        // A selector's '{' left out: "h1 color: red; }" reads as declarations at the top.
        const before = text.slice(segmentStart, at);
        if (/:/.test(before)) {
          const lead = segmentStart + before.search(/\S/);
          const selector = before.trim().split(/\s+/)[0];
          findings.push(finding('missing-open-brace', lead, lead + selector.length, messages.cssMissingOpenBrace(selector)));
        } else {
          findings.push(finding('stray-close-brace', at, at + 1, messages.cssStrayCloseBrace));
        }
      } else if (!isNestingRule(block.selector)) {
        declarationFindings(text, segmentStart, at, findings);
      }
      segmentStart = at + 1;
    } else if (char === ';' && open.length === 0) {
      // At the top only @-rules end with ';' ("@import …;"); anything else lost its block.
      const before = text.slice(segmentStart, at);
      const lead = segmentStart + before.search(/\S|$/);
      if (!before.trim().startsWith('@') && /:/.test(before)) {
        const selector = before.trim().split(/\s+/)[0];
        findings.push(finding('missing-open-brace', lead, lead + selector.length, messages.cssMissingOpenBrace(selector)));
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
    findings.push(finding('unclosed-block', block.start, block.at + 1, messages.cssUnclosedBlock(block.selector || '{')));
  }
  const rest = text.slice(segmentStart).trim();
  if (open.length === 0 && rest !== '' && !rest.startsWith('@')) {
    const lead = segmentStart + text.slice(segmentStart).search(/\S/);
    const selector = rest.split(/\s+/)[0];
    findings.push(finding('missing-open-brace', lead, lead + selector.length, messages.cssMissingOpenBrace(selector)));
  }
  return findings.sort((a, b) => a.start - b.start);
}

// @media, @supports and the like hold rules, not declarations.
function isNestingRule(selector) {
  return /^@(?:media|supports|container|layer|document|keyframes|-webkit-keyframes)\b/i.test(selector);
}

// Findings of the declarations of a style="" attribute.
export function checkDeclarations(declarations) {
  const { text } = blankCommentsAndStrings(declarations);
  const findings = [];
  declarationFindings(text, 0, text.length, findings);
  return findings;
}
