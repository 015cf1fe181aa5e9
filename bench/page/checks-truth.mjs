// Whether the checks tell the truth: precision on the repository's correct corpus
// (web/tests/fixtures/correct-pages, every finding there is a false alarm), and recall on
// mutations of it, per kind of mistake a pupil makes: a mutant is found when a finding is on
// the mutated line, and found with its suggestion when that finding's message also names what
// was meant ("혹시 'flex'인가요?"). Each kind is tried on up to 20 mutants, made by a seeded
// random choice of place and misspelling; the precision over the mutants counts the findings
// on other lines as false, so a mistake told again for each of its consequences (the floods
// of a tag without '>', a dropped quote, a comment never closed) lowers it.
// Prints figures; asserts nothing.
//   bench/page/checks-truth.sh   (or: node bench/page/checks-truth.mjs)
import { checkProjectFile, isCheckedFile } from '../../web/src/base/project-checks.js';
import { readCorpus } from '../../web/tests/fixtures/correct-corpus.js';
import { propertyGrammar } from '../../web/src/base/css-grammar.js';
import { isKnownElement, elementAttributes } from '../../web/src/base/html-names.js';

const MUTANTS_PER_KIND = Number(process.env.MUTANTS ?? 20);
const corpus = readCorpus();
const checked = [...corpus.keys()].filter(isCheckedFile);

// A small seeded generator, so that every run makes the same mutants.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const lineAt = (text, offset) => text.slice(0, offset).split('\n').length;
const isHtml = (path) => /\.html?$/i.test(path);
const isCss = (path) => /\.css$/i.test(path);

// Misspellings a pupil makes: two letters swapped, one left out, one doubled, one wrong.
function misspell(word, next) {
  const at = 1 + Math.floor(next() * Math.max(1, word.length - 2));
  switch (Math.floor(next() * 4)) {
    case 0:
      return word.slice(0, at - 1) + word[at] + word[at - 1] + word.slice(at + 1);
    case 1:
      return word.slice(0, at) + word.slice(at + 1);
    case 2:
      return word.slice(0, at) + word[at] + word.slice(at);
    default: {
      const letters = 'aeioutrnsl';
      const other = letters[Math.floor(next() * letters.length)];
      return word.slice(0, at) + other + word.slice(at + 1);
    }
  }
}

// Every place in the corpus matching `pattern` in files `accept`: { path, index, match }.
function places(accept, pattern) {
  const found = [];
  for (const path of checked) {
    if (!accept(path)) continue;
    const text = corpus.get(path);
    for (const match of text.matchAll(pattern)) found.push({ path, index: match.index, match });
  }
  return found;
}

// The kinds: each makes one mutant -> { path, text, line, meant } (meant: the name the
// suggestion should give, or null), or null when this try found nothing to change.
const common = ['display', 'position', 'text-align', 'float', 'flex-direction', 'justify-content', 'align-items', 'font-weight', 'visibility', 'overflow', 'cursor', 'box-sizing', 'flex-wrap', 'white-space', 'text-decoration', 'list-style-type'];

const kinds = {
  'misspelled element': (next) => {
    const all = places(isHtml, /<([a-z][a-z0-9]*)\b[^>]*>[^]*?<\/\1>/g).filter(({ match }) => match[1].length >= 4);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const name = match[1];
    const wrong = misspell(name, next);
    if (isKnownElement(wrong)) return null;
    const changed = `<${wrong}${match[0].slice(1 + name.length, -(name.length + 3))}</${wrong}>`;
    const text = corpus.get(path);
    return { path, text: text.slice(0, index) + changed + text.slice(index + match[0].length), line: lineAt(text, index), meant: `<${name}>` };
  },
  'misspelled attribute': (next) => {
    const all = places(isHtml, /<([a-z][a-z0-9]*)\s[^>]*?\b([a-z]{3,})(?==)/g).filter(({ match }) => elementAttributes(match[1])?.includes(match[2]));
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const wrong = misspell(match[2], next);
    if (elementAttributes(match[1]).includes(wrong) || /^(?:on|data|aria)/.test(wrong)) return null;
    const at = index + match[0].length - match[2].length;
    const text = corpus.get(path);
    return { path, text: text.slice(0, at) + wrong + text.slice(at + match[2].length), line: lineAt(text, at), meant: match[2] };
  },
  'misspelled keyword': (next) => {
    const all = places(() => true, new RegExp(`\\b(${common.join('|')})\\s*:\\s*([a-z][a-z-]{2,})\\s*[;}\\n"]`, 'g'));
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const [, property, value] = match;
    const wrong = misspell(value, next);
    if (propertyGrammar(property)?.words.has(wrong)) return null;
    const at = index + match[0].indexOf(value, property.length);
    const text = corpus.get(path);
    return { path, text: text.slice(0, at) + wrong + text.slice(at + value.length), line: lineAt(text, at), meant: value };
  },
  "';' missing between declarations on one line": (next) => {
    const all = places(() => true, /[a-z-]+\s*:[^;{}\n]+;(?=[ \t]*[a-z-]+\s*:[^;{}\n]+[;}"])/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const at = index + match[0].length - 1;
    const text = corpus.get(path);
    return { path, text: text.slice(0, at) + text.slice(at + 1), line: lineAt(text, at), meant: null };
  },
  'unknown at-rule': (next) => {
    const all = places(() => true, /@(media|keyframes|font-face|import|supports|layer|page|property|container)\b/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const wrong = misspell(match[1], next);
    if (wrong === match[1]) return null;
    const text = corpus.get(path);
    return { path, text: text.slice(0, index + 1) + wrong + text.slice(index + 1 + match[1].length), line: lineAt(text, index), meant: `@${match[1]}` };
  },
  'block inside <p>': (next) => {
    const all = places(isHtml, /<(h[1-6]|ul|ol|div|table)\b[^>]*>.*?<\/\1>/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const text = corpus.get(path);
    return { path, text: `${text.slice(0, index)}<p>${match[0]}</p>${text.slice(index + match[0].length)}`, line: lineAt(text, index), meant: null };
  },
  'attributes in an end tag': (next) => {
    const all = places(isHtml, /<\/(div|section|p|ul|span|table|form|header|footer|main|nav)>/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const text = corpus.get(path);
    const at = index + match[0].length - 1;
    return { path, text: `${text.slice(0, at)} class="box"${text.slice(at)}`, line: lineAt(text, index), meant: null };
  },
  '<p/>': (next) => {
    const all = places((path) => isHtml(path), /\n(?=[ \t]*<(?:p|h[1-6]|ul|div|section|button|form|table|a|img)\b)/g);
    const { path, index } = all[Math.floor(next() * all.length)];
    const text = corpus.get(path);
    const tag = ['<p/>', '<div/>', '<span class="gap"/>'][Math.floor(next() * 3)];
    return { path, text: `${text.slice(0, index + 1)}${tag}\n${text.slice(index + 1)}`, line: lineAt(text, index) + 1, meant: null };
  },
  "'/*' closed by a later comment": (next) => {
    const all = places(isCss, /\/\*[^]*?\*\/(?=[^]*\/\*)/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const text = corpus.get(path);
    const at = index + match[0].length - 2;
    return { path, text: text.slice(0, at) + text.slice(at + 2), line: lineAt(text, index), meant: null };
  },
  // the floods: one mistake whose consequences a browser reads on and on
  "a start tag without '>'": (next) => {
    const all = places(isHtml, /<(?:div|p|h[1-6]|ul|li|a|span|section|button|script|table|td|form|label|nav|header|footer|main)\b[^<>]*>/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const text = corpus.get(path);
    const at = index + match[0].length - 1;
    return { path, text: text.slice(0, at) + text.slice(at + 1), line: lineAt(text, index), meant: null };
  },
  'a dropped quote': (next) => {
    const all = places(isHtml, /<[a-z][a-z0-9]*\s[^<>]*?=("|')[^"'<>]*\1/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const text = corpus.get(path);
    const at = index + match[0].length - 1;
    return { path, text: text.slice(0, at) + text.slice(at + 1), line: lineAt(text, index), meant: null };
  },
  'a comment never closed': (next) => {
    // HTML's comments, not a style sheet's "<!--" nor an empty "<!-->".
    const all = places(isHtml, /<!--(?!-?>)[^]*?-->/g).filter(({ path, index }) => {
      const before = corpus.get(path).slice(0, index);
      return before.lastIndexOf('<style') <= before.lastIndexOf('</style');
    });
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const text = corpus.get(path);
    const at = index + match[0].length - 3;
    return { path, text: text.slice(0, at) + text.slice(at + 3), line: lineAt(text, index), meant: null };
  },
  "an end tag without '>'": (next) => {
    const all = places(isHtml, /<\/(?:div|p|h[1-6]|ul|li|a|span|section|button|table|td|form|label|nav|header|footer|main|b|strong|em)>(?=\s*\n\s*<)/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const text = corpus.get(path);
    const at = index + match[0].length - 1;
    return { path, text: text.slice(0, at) + text.slice(at + 1), line: lineAt(text, index), meant: null };
  },
  'missing file with a near name': (next) => {
    const all = places(isHtml, /(?:src|href)="([^"#?:]+\.(?:png|jpg|css|js|html))"/g);
    const { path, index, match } = all[Math.floor(next() * all.length)];
    const value = match[1];
    const slash = value.lastIndexOf('/') + 1;
    const dot = value.lastIndexOf('.');
    const stem = value.slice(slash, dot);
    const swaps = { png: 'jpg', jpg: 'png', css: 'scss', js: 'jsx', html: 'htm' };
    const wrong = next() < 0.5 ? `${value.slice(0, dot)}.${swaps[value.slice(dot + 1)]}` : value.slice(0, slash) + misspell(stem, next) + value.slice(dot);
    const text = corpus.get(path);
    const at = index + match[0].indexOf(value);
    return { path, text: text.slice(0, at) + wrong + text.slice(at + value.length), line: lineAt(text, at), meant: null, near: true };
  },
};

const pathsOf = (path, text) => {
  const files = new Map(corpus);
  files.set(path, text);
  return files;
};

// On the corpus: every finding is false.
let corpusFindings = 0;
for (const path of checked) {
  const findings = checkProjectFile(path, corpus.get(path), corpus);
  corpusFindings += findings.length;
  for (const finding of findings) console.log(`  false alarm: ${path}:${finding.line} ${finding.kind} ${finding.message}`);
}
const silent = checked.filter((path) => checkProjectFile(path, corpus.get(path), corpus).length === 0).length;
console.log(`correct corpus: ${checked.length} files (${[...corpus.values()].reduce((sum, text) => sum + text.length, 0)} characters), ${silent} silent, ${corpusFindings} findings (all false)`);

let trueFindings = 0;
let allFindings = 0;
console.log(`mutations (${MUTANTS_PER_KIND} per kind): found at the line / with the suggestion`);
for (const [kind, mutate] of Object.entries(kinds)) {
  const next = random(kind.length * 7919);
  let made = 0;
  let found = 0;
  let suggested = 0;
  let withSuggestion = 0;
  const missed = [];
  for (let tries = 0; made < MUTANTS_PER_KIND && tries < MUTANTS_PER_KIND * 20; tries += 1) {
    const mutant = mutate(next);
    if (!mutant || mutant.text === corpus.get(mutant.path)) continue;
    made += 1;
    const findings = checkProjectFile(mutant.path, mutant.text, pathsOf(mutant.path, mutant.text));
    const atLine = findings.filter((finding) => finding.line === mutant.line);
    allFindings += findings.length;
    trueFindings += atLine.length;
    if (atLine.length > 0) found += 1;
    else missed.push(`${mutant.path}:${mutant.line} ${mutant.text.split('\n')[mutant.line - 1].trim().slice(0, 80)}`);
    if (mutant.meant || mutant.near) {
      withSuggestion += 1;
      const named = atLine.some((finding) => (mutant.meant ? finding.message.includes(`혹시 ${mutant.meant}`) || finding.message.includes(`혹시 '${mutant.meant}'`) : finding.message.includes('혹시')));
      if (named) suggested += 1;
    }
  }
  const percent = (part, whole) => (whole === 0 ? '–' : `${((100 * part) / whole).toFixed(0)} %`);
  console.log(
    `  ${kind}: ${found}/${made} = ${percent(found, made)}` + (withSuggestion > 0 ? `, with the suggestion ${suggested}/${withSuggestion} = ${percent(suggested, withSuggestion)}` : ''),
  );
  for (const line of missed.slice(0, 3)) console.log(`    missed: ${line}`);
}
console.log(`precision over the mutants: ${trueFindings}/${allFindings} findings on the mutated line = ${((100 * trueFindings) / Math.max(1, allFindings)).toFixed(0)} %`);
