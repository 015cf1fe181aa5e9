import { test } from 'node:test';
import assert from 'node:assert/strict';
import { coveredViewport } from '../src/base/visible-viewport.js';

// [what, visual viewport against a layout viewport 1180 px high, expected]
const cases = [
  ['nothing covers the page', { height: 1180, offsetTop: 0, scale: 1 }, null],
  ['a toolbar coming and going is no keyboard', { height: 1140, offsetTop: 0, scale: 1 }, null],
  ['an iPad keyboard covers the lower part', { height: 780.4, offsetTop: 0, scale: 1 }, { height: 780, top: 0 }],
  ['the browser moved the seen part down to the focused line', { height: 780, offsetTop: 212.6, scale: 1 }, { height: 780, top: 213 }],
  ['pinch-zoomed in: the layout stays', { height: 590, offsetTop: 300, scale: 2 }, null],
  ['pinch-zoomed in with the keyboard up: the layout stays', { height: 390, offsetTop: 300, scale: 2 }, null],
  ['zoom left a hair off 1 counts as none', { height: 780, offsetTop: 0, scale: 1.004 }, { height: 780, top: 0 }],
  ['a negative offset during an elastic scroll is taken as 0', { height: 780, offsetTop: -8, scale: 1 }, { height: 780, top: 0 }],
];

for (const [what, viewport, expected] of cases) {
  test(`covered viewport: ${what}`, () => {
    assert.deepEqual(coveredViewport({ layoutHeight: 1180, ...viewport }), expected);
  });
}

test('covered viewport: no sizes yet (a hidden page) fit nothing', () => {
  assert.equal(coveredViewport({ layoutHeight: 0, height: 0, offsetTop: 0, scale: 1 }), null);
  assert.equal(coveredViewport({ layoutHeight: 1180, height: Number.NaN, offsetTop: 0, scale: 1 }), null);
});
