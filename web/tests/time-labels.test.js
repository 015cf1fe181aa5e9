import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clockLabel, dayOrTimeLabel, historyTimeLabel } from '../src/base/time-labels.js';

const now = new Date(2026, 11, 16, 14, 30, 0);

// [moment, label]
const cases = [
  [new Date(2026, 11, 16, 14, 5, 9), '14:05'],
  [new Date(2026, 11, 16, 0, 0, 0), '00:00'],
  [new Date(2026, 11, 15, 23, 59, 0), '12월 15일'],
  [new Date(2026, 0, 3, 9, 0, 0), '1월 3일'],
  [new Date(2025, 11, 16, 14, 5, 0), '2025년 12월 16일'],
];

for (const [moment, label] of cases) {
  test(`${moment.toString()} reads "${label}"`, () => {
    assert.equal(dayOrTimeLabel(moment.getTime(), now), label);
  });
}

test('the clock label keeps two digits per part', () => {
  assert.equal(clockLabel(new Date(2026, 11, 16, 9, 5, 7).getTime()), '09:05:07');
});

// [moment, now, label]: the history list's labels, from "just now" to another year.
const historyCases = [
  [new Date(2026, 11, 16, 14, 29, 1), now, '방금'],
  [new Date(2026, 11, 16, 14, 31, 0), now, '방금'],
  [new Date(2026, 11, 16, 14, 29, 0), now, '1분 전'],
  [new Date(2026, 11, 16, 13, 30, 1), now, '59분 전'],
  [new Date(2026, 11, 16, 13, 30, 0), now, '오늘 13:30'],
  [new Date(2026, 11, 16, 0, 5, 0), now, '오늘 00:05'],
  [new Date(2026, 11, 15, 23, 50, 0), new Date(2026, 11, 16, 0, 20, 0), '30분 전'],
  [new Date(2026, 11, 15, 14, 5, 0), now, '어제 14:05'],
  [new Date(2025, 11, 31, 14, 5, 0), new Date(2026, 0, 1, 10, 0, 0), '어제 14:05'],
  [new Date(2026, 11, 14, 9, 0, 0), now, '12월 14일 09:00'],
  [new Date(2025, 11, 14, 9, 0, 0), now, '2025년 12월 14일 09:00'],
];

for (const [moment, at, label] of historyCases) {
  test(`in the history, ${moment.toString()} seen at ${at.toString()} reads "${label}"`, () => {
    assert.equal(historyTimeLabel(moment.getTime(), at), label);
  });
}
