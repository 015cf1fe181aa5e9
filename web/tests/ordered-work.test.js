import { test } from 'node:test';
import assert from 'node:assert/strict';
import { forEachInOrder } from '../src/base/ordered-work.js';

// Work whose pieces finish when the test says so, recording what ran at once.
function controlledWork() {
  const pending = new Map();
  const log = { started: [], running: 0, mostRunning: 0 };
  const work = (item) =>
    new Promise((resolve, reject) => {
      log.started.push(item);
      log.running += 1;
      log.mostRunning = Math.max(log.mostRunning, log.running);
      pending.set(item, {
        finish: (value) => {
          log.running -= 1;
          resolve(value);
        },
        fail: (error) => {
          log.running -= 1;
          reject(error);
        },
      });
    });
  return { work, pending, log };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('results are taken in the items\' order however the work finishes, with at most `limit` under way', async () => {
  const cases = [
    { items: [], limit: 4 },
    { items: ['a'], limit: 4 },
    { items: ['a', 'b', 'c', 'd', 'e', 'f', 'g'], limit: 3 },
    { items: ['a', 'b', 'c'], limit: 10 },
    { items: ['a', 'b', 'c'], limit: 1 },
    { items: ['a', 'b', 'c'], limit: 0 },
  ];
  for (const { items, limit } of cases) {
    const { work, pending, log } = controlledWork();
    const taken = [];
    const done = forEachInOrder(items, limit, work, (item, value) => taken.push([item, value]));
    // Finish the latest started piece first, every time, until all are taken.
    while (taken.length < items.length) {
      await settle();
      const last = log.started.findLast((item) => pending.has(item));
      if (last === undefined) continue;
      pending.get(last).finish(`${last}!`);
      pending.delete(last);
    }
    await done;
    const label = `${items.length} items, limit ${limit}`;
    assert.deepEqual(taken, items.map((item) => [item, `${item}!`]), label);
    assert.deepEqual(log.started, items, label);
    assert.ok(log.mostRunning <= Math.max(1, limit), `${label}: ${log.mostRunning} ran at once`);
    if (items.length >= 3 && limit >= 3) assert.equal(log.mostRunning, Math.min(limit, items.length), label);
  }
});

test('a failure: the items before it are taken, none after it, no more work starts, its error is thrown', async () => {
  for (const failing of [0, 2, 4]) {
    const items = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
    const { work, pending, log } = controlledWork();
    const taken = [];
    let outcome = null;
    forEachInOrder(items, 3, work, (item) => taken.push(item)).then(
      () => (outcome = 'resolved'),
      (error) => (outcome = error),
    );
    // The latest started piece ends first; the one after the failing item fails too, earlier.
    while (outcome === null) {
      await settle();
      const last = log.started.findLast((item) => pending.has(item));
      if (last === undefined) continue;
      const index = items.indexOf(last);
      if (index === failing) pending.get(last).fail(new Error(`failed ${last}`));
      else if (index === failing + 1) pending.get(last).fail(new Error(`later ${last}`));
      else pending.get(last).finish(index);
      pending.delete(last);
    }
    assert.equal(outcome?.message, `failed ${items[failing]}`, `failing at ${failing}`);
    assert.deepEqual(taken, items.slice(0, failing), `failing at ${failing}`);
    const startedBefore = log.started.length;
    assert.ok(startedBefore <= failing + 3, `failing at ${failing}: ${startedBefore} started`);
    // What was still running finishes unseen, and nothing more starts.
    for (const piece of pending.values()) piece.finish('late');
    await settle();
    assert.deepEqual(taken, items.slice(0, failing));
    assert.equal(log.started.length, startedBefore);
  }
});

test('work that throws at once counts as a failed item', async () => {
  const taken = [];
  await assert.rejects(
    forEachInOrder(
      [1, 2, 3],
      2,
      (item) => {
        if (item === 2) throw new Error('at once');
        return item * 10;
      },
      (item, value) => taken.push(value),
    ),
    /at once/,
  );
  assert.deepEqual(taken, [10]);
});
