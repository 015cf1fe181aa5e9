// One test body, both roads: the page in Chromium (road-browser.js) and the real window
// (road-window.js), through one driver interface.
//
// Exports
//   roadNames                   the roads this process runs: env TOLAMI_E2E_ROADS
//                               ("browser,window" by default; run-e2e.js runs each road of a
//                               file in its own lane).
//   onEachRoad(title, body)     a describe block per road, "title (browser)" and "title
//                               (window)"; body(road) declares the tests (test, before, after
//                               of node:test). The road's driver loads when its first project
//                               opens, and its shared parts end after the block.
//   onRoad(name, title, body)   a describe block for one road only (what only that road can
//                               do), in a file of both roads.
//   road = { name, openHome(name, files, options), openProject(name, files, options) }
//     openHome: the page at its home view, `files` (path -> text or bytes) the folder that the
//     folder choice answers with -> project; openProject: openHome, then the folder chosen
//     through the home card -> project. options: firstFile ('index.html': waited for in the
//     editor; null waits for the workspace only), launch (the window's launchApp options).
//   project (both drivers)
//     road                      'browser' | 'window'
//     chooseFolder()            the home card's "open folder" and the modal's confirm (the
//                               folder choice answers with the project's folder)
//     evaluate(fn, ...args)     runs fn(...args) in the page (fn is serialised: no closure;
//                               args JSON) -> its result
//     frameEvaluate(fn, ...args) the same in the preview frame's document
//     waitFor(fn, { args })     polls fn(...args) in the page until truthy -> that value
//                               (wait.js's poll and its default)
//     waitForFrame(fn, { args }) the same in the preview frame
//     click(selector)           a real click on the first match (user activation)
//     clickAtCentre(selector)   a mouse press at the element's centre: what lies on top
//                               there gets it
//     hover(selector)           the pointer moved onto the element
//     frameHover(selector), frameClick(selector)
//                               the pointer over / a click on an element of the previewed
//                               page (Chromium: the real pointer; the window: the frame's own
//                               events, dispatched in the preview's origin)
//     press(keys)               one key or chord, named as playwright names them:
//                               'Control+s', 'Control+End', 'Home', 'Enter'
//     type(text, { delay })     real key presses, `delay` ms apart (a pupil's pace)
//     setViewSize(w, h)         the page's viewport (the window's size), waited for
//     readFile(path)            the project file's text on disk (the OPFS folder, the real
//                               folder) or null
//     readBytes(path)           the same file's bytes (a Buffer) or null
//     listFiles()               the path of every file under the project's folder, sorted
//                               ([] while the folder is missing)
//     download(selector, fileName)
//                               clicks selector and waits for the download it starts, which
//                               must be named fileName -> its bytes (a Buffer); the window
//                               saves downloads into a scratch folder of its own (launchApp's
//                               saveFolder) without asking
//     settled()                 waits until the page is quiet: no write or host request of
//                               its own in flight for two animation frames (browser-harness's
//                               pageSettled, desktop-harness's windowSettled); a check that
//                               something did NOT happen comes after it
//     writeFile(path, content)  a file written into the folder behind the page's back (text
//                               or bytes; the page's hold on the folder stays valid)
//     reload()                  the page loaded again, waited for until it has started; the
//                               folder choice still answers with the project's folder
//     chooseFiles(opener, input, paths)
//                               the page's file chooser answered with the files at `paths`:
//                               Chromium's that a click on `opener` opens; in the window the
//                               files set on the chooser's `input` (WebDriver can't answer the
//                               engine's chooser) -> { multiple } (whether it takes several)
//     dialogs()                 [{ type, message }] of every alert, confirm, prompt and leave
//                               warning the page has shown and that has been answered, in
//                               order (Chromium: playwright's dialog events; the window: the
//                               host's own dialogs, reported and answered with real keys,
//                               window-dialogs.js)
//     answerDialogs(answer)     how the next dialogs are answered: answer({ type, message })
//                               -> true (accept) | false (dismiss) | string (a prompt's
//                               text), or one such value for all; every dialog is accepted
//                               until a test says otherwise (a leave warning always, in
//                               Chromium)
//     waitForDialog(n)          waits until n dialogs have been answered in all -> the n-th
//                               (wait.js's poll)
//     close()
//     restart({ how })          ends the page abruptly the road's way -> the project of the page
//                               that comes next, on the same browser context (storage, OPFS) or
//                               data home and launch options; close() that one from then on.
//                               how 'end' (default): the tab closed without its leave warning /
//                               the application killed outright, then a new tab / the
//                               application started again, at its home view. 'close': the tab
//                               the same way / the window's close request (its handlers on the
//                               way out run). 'hang': the preview's code hung the page (nothing
//                               waited on in the page before): the tab, once it stops answering,
//                               closed and a new one opened at its home view / the same window,
//                               whose watchdog brings the page back with "?recovered=1" (the
//                               project open again), read through report() alone.
//     report(check, { what, timeout })
//                               polls the result of the page function given to openHome/
//                               openProject as options.report until check(it) -> it; browser:
//                               run in the page; window: written by a page the host brought back
//                               (only such a page reports; with its loadedAt and reportedAt)
//                               into recovery-report.txt of the project folder every half
//                               second, waited for 2 × the poll default by default
//   The road's own driver stays reachable for what only it can do: project.page (playwright,
//   browser), project.session / project.app / project.folder (window).

import { after, describe } from 'node:test';
// Loaded with the file, not with its first project: the harness registers the end of the
// file's shared Chromium after all of the file's tests, which it can only do at load time.
import './browser-harness.js';

export const roadNames = (process.env.TOLAMI_E2E_ROADS || 'browser,window').split(',').map((name) => name.trim()).filter(Boolean);

const drivers = { browser: () => import('./road-browser.js'), window: () => import('./road-window.js') };

function road(name) {
  let driver = null;
  return {
    name,
    async openHome(projectName, files, options) {
      driver ??= await drivers[name]();
      return driver.openHome(projectName, files, options);
    },
    async openProject(projectName, files, options) {
      driver ??= await drivers[name]();
      return driver.openProject(projectName, files, options);
    },
    // The shared parts (the file's Chromium) end also when a block used the harness itself.
    end: async () => (driver ?? (await drivers[name]())).end(),
  };
}

export function onRoad(name, title, body) {
  if (!drivers[name]) throw new Error(`no road "${name}" (TOLAMI_E2E_ROADS)`);
  if (!roadNames.includes(name)) return;
  describe(`${title} (${name})`, () => {
    const each = road(name);
    after(() => each.end());
    body(each);
  });
}

export function onEachRoad(title, body) {
  for (const name of roadNames) onRoad(name, title, body);
}
