// The page's dialogs in the real window, answered as the browser road answers them: the host
// shows its own dialog for every alert, confirm, prompt and leave warning and reports it to a
// file (TOLAMI_TEST_DIALOG_REPORT); a watch of that file answers each with real keys on the
// real dialog, as the project's answer function says.
//
// Exports
//   watchDialogs(report) -> watch
//     watch.seen          [{ type, message }] of every dialog answered so far, in order
//     watch.answer        (dialog) -> true (accept) | false (dismiss) | string (a prompt's
//                         text); accepts everything until a test sets its own
//     watch.stop()        ends the watch (once the window is gone)
//
// While a host dialog is open, WebDriver answers nothing else; a command sent then fails or
// waits until the keys have closed the dialog, which the watch sends from outside WebDriver.

import { existsSync, readFileSync } from 'node:fs';
import { findWindows, sendKeyToWindow } from './desktop-harness.js';
import { poll } from './wait.js';

const pageDialogs = new Set(['alert', 'confirm', 'prompt', 'beforeunload']);

// The keys that give `answer` on a host dialog of `type`: its default button is 확인 (the
// leave warning's is 머무르기, one Tab before 나가기); a prompt's proposal is selected.
function keysFor(type, answer) {
  if (answer === false) return ['Escape'];
  if (type === 'beforeunload') return ['Tab', 'Return'];
  if (typeof answer === 'string' && type === 'prompt') return answer ? ['ctrl+a', `type:${answer}`, 'Return'] : ['ctrl+a', 'BackSpace', 'Return'];
  return ['Return'];
}

function reported(report) {
  if (!existsSync(report)) return [];
  return readFileSync(report, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

export function watchDialogs(report) {
  let stopped = false;
  let read = 0;
  const watch = {
    seen: [],
    answer: () => true,
    stop() {
      stopped = true;
    },
  };

  async function answerNew() {
    const lines = reported(report);
    for (; read < lines.length; read += 1) {
      const { type, message, window } = lines[read];
      if (!pageDialogs.has(type)) continue;
      const dialog = { type, message };
      for (const key of keysFor(type, watch.answer(dialog))) sendKeyToWindow(window, key);
      await poll(() => stopped || !findWindows(lines[read].title).includes(String(window)), `the ${type} "${message}" closed`);
      watch.seen.push(dialog);
    }
    return stopped;
  }

  poll(answerNew, 'the window to end', { timeout: Infinity }).catch((error) => {
    if (!stopped) console.error(`the dialog watch ended: ${error.message}`);
  });
  return watch;
}
