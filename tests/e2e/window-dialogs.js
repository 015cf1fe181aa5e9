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
//     watch.describe()    what the watch has read and is doing, for a failure's message
//
// While a host dialog is open, WebDriver answers nothing else; a command sent then fails or
// waits until the keys have closed the dialog, which the watch sends from outside WebDriver.
//
// No key is lost on a busy machine:
// - the keys go out once the dialog is on screen and has the keyboard focus (X input focus
//   asked for and seen), never to whatever window had it before;
// - a character the keyboard map lacks (Hangul, say) gets a key of its own before the typing
//   starts, kept for the rest of the test process. xdotool would otherwise bind one spare key
//   to each such character in turn and put the map back after it: GTK reads the map when it
//   handles the key, which on a loaded machine is after the next change, and the character
//   was lost ("하늘" arrived as "하").

import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { findWindows } from './desktop-harness.js';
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

// A few lines of Xlib, compiled once per test process: gives every keysym named (hex) that the
// keyboard map lacks a key that had none, in all of its columns (no modifier changes it).
const bindKeysymsSource = `#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (!display) return 1;
  int low, high, columns;
  XDisplayKeycodes(display, &low, &high);
  KeySym* map = XGetKeyboardMapping(display, low, high - low + 1, &columns);
  for (int a = 1; a < argc; a++) {
    KeySym wanted = strtoul(argv[a], NULL, 16);
    int found = 0, spare = -1;
    for (int key = 0; key <= high - low && !found; key++) {
      int empty = 1;
      for (int column = 0; column < columns; column++) {
        if (map[key * columns + column] == wanted) found = 1;
        if (map[key * columns + column] != NoSymbol) empty = 0;
      }
      if (empty) spare = key;
    }
    if (found) continue;
    if (spare < 0) return 2;
    for (int column = 0; column < columns; column++) map[spare * columns + column] = wanted;
    XChangeKeyboardMapping(display, low + spare, columns, &map[spare * columns], 1);
  }
  XSync(display, False);
  XFree(map);
  XCloseDisplay(display);
  return 0;
}
`;
let bindKeysymsTool;

// X's keysym of a character: Latin-1 as it stands, the rest in the Unicode range.
const keysymOf = (character) => {
  const point = character.codePointAt(0);
  return (point < 0x100 ? point : 0x1000000 + point).toString(16);
};

function bindCharacters(text) {
  const missing = [...new Set(text)].filter((character) => !/^[\x20-\x7e]$/.test(character));
  if (missing.length === 0) return;
  if (!bindKeysymsTool) {
    const folder = mkdtempSync(join(tmpdir(), 'tolami-keys-'));
    writeFileSync(join(folder, 'bind.c'), bindKeysymsSource);
    const built = spawnSync('cc', ['-o', join(folder, 'bind'), join(folder, 'bind.c'), '-lX11'], { encoding: 'utf8' });
    if (built.status !== 0) throw new Error(`compiling the key binding helper failed: ${built.stderr}`);
    bindKeysymsTool = join(folder, 'bind');
    process.once('exit', () => rmSync(folder, { recursive: true, force: true }));
  }
  const bound = spawnSync(bindKeysymsTool, missing.map(keysymOf), { encoding: 'utf8' });
  if (bound.status !== 0) throw new Error(`binding keys for ${JSON.stringify(missing.join(''))} failed (${bound.status})`);
}

function xdotool(...args) {
  const run = spawnSync('xdotool', args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${run.stderr}`);
  return run.stdout.trim();
}

// The dialog on screen with the keyboard focus: asked for until X reports it (the request
// fails while the window is not mapped yet).
async function focusDialog({ window, title, type, message }, stopped) {
  const id = String(window);
  await poll(
    () => {
      if (stopped()) return true;
      if (!findWindows(title).includes(id)) return false;
      spawnSync('xdotool', ['windowfocus', '--sync', id], { timeout: 2000 });
      return spawnSync('xdotool', ['getwindowfocus'], { encoding: 'utf8' }).stdout.trim() === id;
    },
    `the ${type} "${message}" on screen with the keyboard focus`,
  );
}

async function answerWithKeys(dialog, keys, stopped) {
  const typed = keys.find((key) => key.startsWith('type:'));
  if (typed) bindCharacters(typed.slice(5));
  await focusDialog(dialog, stopped);
  if (stopped()) return;
  for (const key of keys) {
    if (key.startsWith('type:')) xdotool('type', '--clearmodifiers', key.slice(5));
    else xdotool('key', '--clearmodifiers', key);
  }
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
    step: 'waiting for a report',
    stop() {
      stopped = true;
    },
    describe: () => `${reported(report).length} reported, ${watch.seen.length} answered, ${watch.step}`,
  };

  async function answerNew() {
    const lines = reported(report);
    for (; read < lines.length && !stopped; read += 1) {
      const line = lines[read];
      if (!pageDialogs.has(line.type)) continue;
      const dialog = { type: line.type, message: line.message };
      watch.step = `answering ${JSON.stringify(line)}`;
      await answerWithKeys(line, keysFor(line.type, watch.answer(dialog)), () => stopped);
      watch.step = `waiting for ${JSON.stringify(line)} to close`;
      await poll(() => stopped || !findWindows(line.title).includes(String(line.window)), `the ${line.type} "${line.message}" closed`);
      watch.seen.push(dialog);
      watch.step = 'waiting for a report';
    }
    return stopped;
  }

  poll(answerNew, 'the window to end', { timeout: Infinity }).catch((error) => {
    if (!stopped) console.error(`the dialog watch ended: ${error.message}`);
  });
  return watch;
}
