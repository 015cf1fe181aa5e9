// "Did you mean …": the name a pupil most likely meant, from the names at hand. Pure, so the
// console's explanations can use it anywhere (and node's test runner too).
import { tokenizeHtml } from './html-scanner.js';

// Globals pupils reach for, besides the names their own scripts make.
export const commonGlobals = [
  'document', 'console', 'window', 'Math', 'alert', 'prompt', 'confirm', 'setTimeout', 'setInterval',
  'clearTimeout', 'clearInterval', 'requestAnimationFrame', 'localStorage', 'JSON', 'Number', 'String',
  'Array', 'Object', 'Date', 'parseInt', 'parseFloat', 'isNaN', 'Promise', 'fetch', 'Audio', 'Image',
  'navigator', 'location', 'performance', 'undefined', 'null', 'true', 'false',
];

// Edits between two names, an adjacent swap counting as one ("scroe" -> "score"); past
// `limit` the count stops (limit + 1 is returned), as a name that far is no suggestion.
function editDistance(a, b, limit = Infinity) {
  // The letters one has more than the other: no edits bring them closer than that (a quick
  // way past most of a long list of candidates).
  if (limit < Infinity && letterDifference(a, b) > limit) return limit + 1;
  let before = null;
  let previous = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i += 1) {
    const current = [i];
    let rowLeast = i;
    for (let j = 1; j <= b.length; j += 1) {
      const cost = a[i - 1] === b[j - 1] ? 0 : 1;
      let value = Math.min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost);
      if (before && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) value = Math.min(value, before[j - 2] + 1);
      current[j] = value;
      if (value < rowLeast) rowLeast = value;
    }
    if (rowLeast > limit) return limit + 1;
    before = previous;
    previous = current;
  }
  return previous[b.length];
}

// Counts by letter, kept between calls (and left all zero): most names are ASCII.
const asciiCounts = new Int32Array(128);

function letterDifference(a, b) {
  for (let i = 0; i < a.length; i += 1) {
    const code = a.charCodeAt(i);
    if (code >= 128) return unicodeLetterDifference(a, b, i);
    asciiCounts[code] += 1;
  }
  let more = 0;
  let fewer = 0;
  let ascii = true;
  for (let i = 0; i < b.length && ascii; i += 1) {
    const code = b.charCodeAt(i);
    if (code >= 128) ascii = false;
    else asciiCounts[code] -= 1;
  }
  if (ascii) {
    for (let i = 0; i < a.length; i += 1) {
      const code = a.charCodeAt(i);
      const count = asciiCounts[code];
      if (count > 0) more += count;
      else fewer -= count;
      asciiCounts[code] = 0;
    }
    for (let i = 0; i < b.length; i += 1) {
      const code = b.charCodeAt(i);
      fewer -= asciiCounts[code];
      asciiCounts[code] = 0;
    }
    return Math.max(more, fewer);
  }
  asciiCounts.fill(0);
  return unicodeLetterDifference(a, b, a.length);
}

function unicodeLetterDifference(a, b, counted) {
  for (let i = 0; i < counted; i += 1) asciiCounts[a.charCodeAt(i)] = 0;
  const counts = new Map();
  for (const letter of a) counts.set(letter, (counts.get(letter) ?? 0) + 1);
  for (const letter of b) counts.set(letter, (counts.get(letter) ?? 0) - 1);
  let more = 0;
  let fewer = 0;
  for (const count of counts.values()) {
    if (count > 0) more += count;
    else fewer -= count;
  }
  return Math.max(more, fewer);
}

// How far a name of this length may be from the one meant: a short name is close to too many.
const allowedDistance = (length) => (length <= 2 ? 0 : length <= 4 ? 1 : 2);

// The candidate closest to `name` -> { name, caseOnly } or null: letter case alone first,
// then the fewest edits within the allowed distance (the first candidate wins a tie). With
// `short`, a name of two letters may be one edit away too (among a few candidates, as the
// attributes of one element: "rl" for "rel"). `lowered`: the candidates in lower case, in
// the same order, for a caller that asks about the same long list many times.
export function closestName(name, candidates, { short = false, lowered = null } = {}) {
  const lower = name.toLowerCase();
  const allowed = Math.max(allowedDistance(name.length), short && name.length === 2 ? 1 : 0);
  let best = null;
  let bestDistance = Infinity;
  let at = -1;
  for (const candidate of candidates) {
    at += 1;
    if (candidate === name) return null;
    if (Math.abs(candidate.length - name.length) > 2) continue;
    const candidateLower = lowered ? lowered[at] : candidate.toLowerCase();
    if (candidateLower === lower) return { name: candidate, caseOnly: true };
    if (bestDistance <= 1 && Math.abs(candidate.length - name.length) > bestDistance) continue;
    const distance = editDistance(lower, candidateLower, Math.min(allowed, bestDistance));
    if (distance < bestDistance && distance <= allowed) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best === null ? null : { name: best, caseOnly: false };
}

const declaration = /\b(?:let|const|var|function\*?|class)\s+([A-Za-z_$\u00c0-\uffff][\w$\u00c0-\uffff]*)/g;

// The names a script makes with let, const, var, function and class.
export function declaredNames(script) {
  return [...String(script).matchAll(declaration)].map((match) => match[1]);
}

// The names the project's scripts make: .js files and the scripts inside HTML files.
export function projectNames(files) {
  const names = [];
  for (const [path, content] of files) {
    if (typeof content !== 'string') continue;
    if (/\.m?js$/i.test(path)) names.push(...declaredNames(content));
    else if (/\.html?$/i.test(path)) {
      for (const token of tokenizeHtml(content)) {
        if (token.type === 'rawText' && token.element === 'script') names.push(...declaredNames(content.slice(token.start, token.end)));
      }
    }
  }
  return names;
}

// The ids written in the project's HTML files, in order, each once.
export function projectIds(files) {
  const ids = [];
  for (const [path, content] of files) {
    if (typeof content !== 'string' || !/\.html?$/i.test(path)) continue;
    for (const token of tokenizeHtml(content)) {
      if (token.type !== 'startTag') continue;
      const id = token.attributes.find((attribute) => attribute.name === 'id')?.value;
      if (id) ids.push(id);
    }
  }
  return [...new Set(ids)];
}

// The id a line of script looks up: getElementById("x") or querySelector("#x"); else null.
export function lookedUpId(line) {
  const match = /getElementById\(\s*(["'`])([^"'`]+)\1\s*\)|querySelector\(\s*(["'`])#([\w-]+)\3\s*\)/.exec(String(line ?? ''));
  return match ? (match[2] ?? match[4]) : null;
}
