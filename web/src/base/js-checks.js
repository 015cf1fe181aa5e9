// A pupil's JavaScript syntax mistakes, in Korean, at their place: read with acorn (the
// parser the loop guard uses) from a .js or .mjs file or from a page's inline scripts. The
// one mistake a parser stops at is given, in the words a pupil understands: a bracket never
// closed (named at the bracket), one too many, a ')' missing before what follows, a string,
// template, comment or pattern never ended, a character that has no place in code, a name
// made twice. Pure: given the text -> findings { kind, line, column, endLine, endColumn,
// message } (1-based, columns in UTF-16 units as the editor counts them).
import { Parser, tokenizer, tokTypes } from 'acorn';
import { messages } from './messages.js';
import { positionsOf } from './html-checks.js';
import { inlineScriptKind, tokenizeHtml } from './html-scanner.js';
import { pageExtension } from './content-types.js';

const options = (sourceType) => ({ ecmaVersion: 'latest', sourceType, allowHashBang: true, locations: false });

// -> the parser's error for `source` read as `kind` ("script", "module", or "either": a .js
// file may be loaded both ways), or null.
function parseError(source, kind) {
  const tryAs = (sourceType) => {
    try {
      Parser.parse(source, options(sourceType));
      return null;
    } catch (error) {
      if (typeof error?.pos !== 'number') throw error;
      return error;
    }
  };
  if (kind !== 'either') return tryAs(kind);
  const asScript = tryAs('script');
  return asScript && /sourceType: module|import\.meta|'import' and 'export'|await/.test(asScript.message) ? tryAs('module') : asScript;
}

const openers = { '(': ')', '[': ']', '{': '}', '${': '}' };

// The brackets open at `until`: [{ char, start }], innermost last; and the token at `until`.
function bracketsBefore(source, until, sourceType) {
  const open = [];
  let at = null;
  try {
    for (const token of tokenizer(source, options(sourceType === 'either' ? 'script' : sourceType))) {
      if (token.start >= until) {
        at = token;
        break;
      }
      const label = token.type.label;
      if (token.type === tokTypes.dollarBraceL) open.push({ char: '${', start: token.start });
      else if (label in openers) open.push({ char: label, start: token.start });
      else if (label === ')' || label === ']' || label === '}') open.pop();
    }
  } catch {
    // the tokenizer stops at the same mistake; what it read so far is what counts
  }
  return { open, at };
}

// -> { kind, start, end, message } for the one syntax mistake of `source`, or null.
export function scriptMistake(source, kind = 'either') {
  const error = parseError(source, kind);
  if (!error) return null;
  const say = messages.jsChecks;
  const { pos } = error;
  const end = Math.max(pos + 1, error.raisedAt ?? pos + 1);
  const text = error.message.replace(/\s*\(\d+:\d+\)$/, '');
  const mistake = (name, from, to, message) => ({ kind: name, start: from, end: Math.min(source.length, Math.max(to, from + 1)), message });
  if (/^Unterminated string constant/.test(text)) return mistake('unterminated-string', pos, end, say.unterminatedString);
  if (/^Unterminated template/.test(text)) {
    const quote = Math.max(0, source.lastIndexOf('`', pos));
    return mistake('unterminated-string', quote, quote + 1, say.unterminatedTemplate);
  }
  if (/^Unterminated comment/.test(text)) return mistake('unterminated-comment', pos, pos + 2, say.unterminatedComment);
  if (/^Unterminated regular expression/.test(text)) return mistake('unterminated-regexp', pos, end, say.unterminatedRegexp);
  const character = /^Unexpected character '(.+)'/.exec(text);
  if (character) return mistake('unexpected-character', pos, pos + character[1].length, say.unexpectedCharacter(character[1]));
  const twice = /^Identifier '(.+)' has already been declared/.exec(text);
  if (twice) return mistake('declared-twice', pos, pos + twice[1].length, say.declaredTwice(twice[1]));
  if (/^Unexpected token/.test(text)) {
    const { open, at } = bracketsBefore(source, pos, kind);
    const innermost = open.at(-1);
    const label = at?.type.label;
    if (!at || at.type === tokTypes.eof) {
      if (innermost) return mistake('unclosed-bracket', innermost.start, innermost.start + innermost.char.length, say.unclosedBracket(innermost.char, openers[innermost.char]));
    } else if (label === ')' || label === ']' || label === '}') {
      if (!innermost || openers[innermost.char] !== label) return mistake('extra-bracket', at.start, at.end, say.extraBracket(label));
      if (innermost.char === '(' || innermost.char === '[') {
        return mistake('missing-bracket', at.start, at.end, say.missingBefore(openers[innermost.char], source.slice(at.start, at.end)));
      }
    } else if (innermost && (innermost.char === '(' || innermost.char === '[')) {
      return mistake('missing-bracket', at.start, at.end, say.missingBefore(openers[innermost.char], source.slice(at.start, at.end)));
    }
  }
  return mistake('syntax', pos, end, say.syntax);
}

// -> the findings of the file at `path` with text `text`: a script file's mistake, or each
// inline script's in a page.
export function checkScripts(path, text) {
  const extension = pageExtension(path);
  const found = [];
  if (extension === 'js' || extension === 'mjs') {
    const one = scriptMistake(text, extension === 'mjs' ? 'module' : 'either');
    if (one) found.push(one);
  } else if (extension === 'html' || extension === 'htm') {
    let tag = null;
    for (const token of tokenizeHtml(text)) {
      if (token.type === 'startTag') tag = token;
      else if (token.type === 'rawText' && token.element === 'script' && tag) {
        const kind = inlineScriptKind(tag);
        const one = kind && scriptMistake(text.slice(token.start, token.end), kind);
        if (one) found.push({ ...one, start: one.start + token.start, end: one.end + token.start });
      }
    }
  }
  const positionOf = positionsOf(text);
  return found.map(({ kind, start, end, message }) => {
    const from = positionOf(start);
    const to = positionOf(Math.min(text.length, end));
    return { kind, line: from.line, column: from.column, endLine: to.line, endColumn: to.column, message };
  });
}
