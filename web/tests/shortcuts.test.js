import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isSaveShortcut } from '../src/base/shortcuts.js';

test('isSaveShortcut: Ctrl or Cmd with S, by key or by its place on the keyboard', () => {
  const cases = [
    [{ ctrlKey: true, key: 's', code: 'KeyS' }, true],
    [{ metaKey: true, key: 's', code: 'KeyS' }, true],
    [{ ctrlKey: true, key: 'S', code: 'KeyS' }, true],
    [{ ctrlKey: true, key: 'ㄴ', code: 'KeyS' }, true],
    [{ ctrlKey: true, key: 's', code: 'KeyO' }, true],
    [{ key: 's', code: 'KeyS' }, false],
    [{ ctrlKey: true, shiftKey: true, key: 'S', code: 'KeyS' }, false],
    [{ ctrlKey: true, altKey: true, key: 's', code: 'KeyS' }, false],
    [{ ctrlKey: true, key: 'a', code: 'KeyA' }, false],
  ];
  for (const [event, expected] of cases) {
    assert.equal(isSaveShortcut(event), expected, JSON.stringify(event));
  }
});
