// The rules of a file's save history: how much a version changed against the one before it,
// how big it is, and which versions go when a file or a project holds too many; and the few
// changed lines that tell a pupil what a kept text would change.

import { diffArrays } from 'diff';

export const historyLimits = {
  versionsPerFile: 100,
  bytesPerProject: 20 * 1024 * 1024,
};

const lines = (text) => (text === '' ? [] : text.split(/\r\n|\r|\n/));

// Beyond this many changed lines a full line diff could take long; the count is then taken
// as lines missing on either side, which is the same for every edit that moves no lines.
const diffEditLimit = 2000;

function countUnmatched(from, to) {
  const left = new Map();
  for (const line of from) left.set(line, (left.get(line) ?? 0) + 1);
  let unmatched = 0;
  for (const line of to) {
    const count = left.get(line) ?? 0;
    if (count > 0) left.set(line, count - 1);
    else unmatched += 1;
  }
  return unmatched;
}

// A changed line shown is cut to this many characters.
const shownLineLength = 80;

const cutLine = (line) => (line.length > shownLineLength ? `${line.slice(0, shownLineLength - 1)}…` : line);

// -> { added, removed, shown: [{ kind: 'added' | 'removed', text }], more }: what `after`
// changes in `before`, with its first `limit` changed lines (cut when long) and the count of
// the others. Past the line diff's limit the counts alone are given.
export function changedLines(before, after, limit = 4) {
  const from = lines(before);
  const to = lines(after);
  const parts = diffArrays(from, to, { maxEditLength: diffEditLimit });
  if (!parts) {
    const added = countUnmatched(from, to);
    const removed = countUnmatched(to, from);
    return { added, removed, shown: [], more: added + removed };
  }
  let added = 0;
  let removed = 0;
  const shown = [];
  for (const part of parts) {
    if (!part.added && !part.removed) continue;
    const kind = part.added ? 'added' : 'removed';
    if (part.added) added += part.count;
    else removed += part.count;
    for (const line of part.value) {
      if (shown.length === limit) break;
      shown.push({ kind, text: cutLine(line) });
    }
  }
  return { added, removed, shown, more: added + removed - shown.length };
}

// -> { added, removed }: lines that `after` has and `before` lacks, and the other way round.
export function lineChanges(before, after) {
  const { added, removed } = changedLines(before, after, 0);
  return { added, removed };
}

// The text's size in bytes as a UTF-8 file, counted without encoding it.
export function utf8Size(text) {
  let size = 0;
  for (let index = 0; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    if (unit < 0x80) size += 1;
    else if (unit < 0x800) size += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && index + 1 < text.length) {
      const next = text.charCodeAt(index + 1);
      if (next >= 0xdc00 && next < 0xe000) {
        size += 4;
        index += 1;
      } else {
        size += 3;
      }
    } else size += 3;
  }
  return size;
}

// `versions`: one project's versions, oldest first, each { id, path, size }. `kept`: ids that
// stay whatever the limits say (the versions just recorded). -> the ids to drop: the oldest
// versions of a file beyond its count, then the oldest of the project until its size fits.
export function versionsToDrop(versions, kept = new Set(), limits = historyLimits) {
  const dropped = new Set();
  const perFile = new Map();
  for (const version of versions) {
    const list = perFile.get(version.path) ?? [];
    list.push(version);
    perFile.set(version.path, list);
  }
  for (const list of perFile.values()) {
    let excess = list.length - limits.versionsPerFile;
    for (const version of list) {
      if (excess <= 0) break;
      if (kept.has(version.id)) continue;
      dropped.add(version.id);
      excess -= 1;
    }
  }
  let total = 0;
  for (const version of versions) if (!dropped.has(version.id)) total += version.size;
  for (const version of versions) {
    if (total <= limits.bytesPerProject) break;
    if (dropped.has(version.id) || kept.has(version.id)) continue;
    dropped.add(version.id);
    total -= version.size;
  }
  return [...dropped];
}
