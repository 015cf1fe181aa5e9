import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clockLabel, dayOrTimeLabel } from '../src/base/time-labels.js';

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
