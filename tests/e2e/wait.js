// Waiting in the end-to-end tests: one poll with one default, for every road.
//
// Exports
//   pollTimeout                 the default time a poll waits for its condition (ms): generous,
//                               as the tests run in parallel on a 2-core machine, and spent only
//                               when something is wrong. TOLAMI_E2E_TIMEOUT sets another.
//   poll(check, what?, options?)
//                               calls `check()` (sync or async) until it returns a truthy value
//                               and returns that value; fails after `timeout` ms with `what` and
//                               the last value seen. options: a number (the timeout) or
//                               { timeout, interval (50 ms), retryErrors (false: an error thrown
//                               by check ends the poll; true: it counts as "not yet", as a page
//                               that is still navigating can't run a script) }.
//   sleep(ms)                   a plain timer, for pacing a process of the test's own (a
//                               pupil's slow typing, a loop's step); never in front of an
//                               assertion: poll for what the assertion needs instead.

export const pollTimeout = Number(process.env.TOLAMI_E2E_TIMEOUT) || 30000;

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const shown = (value) => {
  if (value instanceof Error) return value.message;
  try {
    return JSON.stringify(value)?.slice(0, 2000);
  } catch {
    return String(value);
  }
};

export async function poll(check, what = String(check), options = {}) {
  const { timeout = pollTimeout, interval = 50, retryErrors = false } =
    typeof options === 'number' ? { timeout: options } : options;
  const until = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      if (!retryErrors) throw error;
      last = error;
    }
    if (Date.now() > until) throw new Error(`timed out after ${timeout} ms waiting for ${what} (last: ${shown(last)})`);
    await sleep(interval);
  }
}
