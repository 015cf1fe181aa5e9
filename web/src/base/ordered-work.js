// Work on a list of items, several at a time, whose results are taken one by one in the
// list's order, as a plain loop over the list would take them.

// Runs work(item) for the items with at most `limit` of them started and not yet taken, and
// calls take(item, result) for each in the items' order. When an item's work fails, every
// item before it has been taken, none after it is, no more work starts, and its failure is
// thrown (work still running is left to finish unseen).
export async function forEachInOrder(items, limit, work, take) {
  const slots = Math.max(1, Math.floor(limit) || 1);
  const started = [];
  const start = () => {
    const item = items[started.length];
    started.push(
      Promise.resolve()
        .then(() => work(item))
        .then(
          (value) => ({ ok: true, value }),
          (error) => ({ ok: false, error }),
        ),
    );
  };
  while (started.length < items.length && started.length < slots) start();
  for (let index = 0; index < items.length; index += 1) {
    const outcome = await started[index];
    started[index] = null;
    if (!outcome.ok) throw outcome.error;
    take(items[index], outcome.value);
    if (started.length < items.length) start();
  }
}
