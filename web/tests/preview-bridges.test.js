// The preview's bridges as they go into a page: one line of script elements, each run here
// exactly as the page would run it, against a window made in the test (its parent records
// what it is told). What each bridge posts and takes is spelled by base/preview-messages.js.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { previewBridgeInsert } from '../src/base/bridge-scripts.js';
import { fromPreview, toPreview } from '../src/base/preview-messages.js';

const app = 'https://school.example';
const bridgeFile = (name) => readFileSync(new URL(`../src/preview-bridges/${name}.js`, import.meta.url), 'utf8');
const sources = {
  console: bridgeFile('console'),
  hotCss: bridgeFile('hot-css'),
  pick: bridgeFile('pick'),
  quietDialogs: bridgeFile('quiet-dialogs'),
};
const insert = previewBridgeInsert(sources, { app, post: fromPreview, take: toPreview, quietWord: 'tolami-quiet' });

// id -> the script element's text.
const scripts = new Map([...insert.matchAll(/<script id="([^"]+)">(.*?)<\/script>/g)].map((match) => [match[1], match[2]]));

// A previewed page's window: listeners by type, a console that keeps what it was given, a
// document with a head, and a parent (or none: a window of its own) that records its messages.
function previewWindow({ search = '', pathname = '/virtual-server/index.html', ownWindow = false } = {}) {
  const told = [];
  const listeners = new Map();
  const printed = [];
  const head = { children: [], appendChild: (element) => head.children.push(element) };
  const window = {
    location: { search, pathname },
    console: { log: (...args) => printed.push(['log', ...args]), error: (...args) => printed.push(['error', ...args]) },
    document: {
      head,
      getElementById: (id) => head.children.find((element) => element.id === id) ?? null,
      createElement: (localName) => ({ localName, id: '', textContent: '' }),
    },
    addEventListener: (type, listener) => listeners.set(type, [...(listeners.get(type) ?? []), listener]),
    alert: () => 'the real alert',
  };
  window.parent = ownWindow ? window : { postMessage: (message, origin) => told.push({ message, origin }) };
  const fire = (type, event) => {
    for (const listener of listeners.get(type) ?? []) listener(event);
    return event;
  };
  return { window, told, printed, head, fire, types: () => told.map(({ message }) => message.type) };
}

function run(id, page) {
  new Function('window', scripts.get(id))(page.window);
  return page;
}

const fromApp = (page, data, { origin = app, source = page.window.parent } = {}) =>
  page.fire('message', { data, origin, source });

function keyEvent(init) {
  const event = { key: '', code: '', ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...init };
  event.preventDefault = () => {
    event.prevented = true;
  };
  event.stopImmediatePropagation = () => {
    event.stopped = true;
  };
  return event;
}

test('the insert is one line of the four bridges in their order, each script whole', () => {
  assert.ok(!/[\r\n]/.test(insert), 'no line break: the page keeps its line numbers');
  assert.deepEqual([...scripts.keys()], [
    'tolami-console-bridge',
    'tolami-hot-css-bridge',
    'tolami-pick-bridge',
    'tolami-quiet-dialogs-bridge',
  ]);
  for (const [id, text] of scripts) {
    assert.doesNotThrow(() => new Function('window', text), `${id} parses`);
    assert.ok(!text.includes('//'.concat(' ')), `${id}: no comment left in the line`);
  }
});

test('the console bridge says a run starts, then forwards logs and errors to the app\'s origin only', () => {
  const page = run('tolami-console-bridge', previewWindow());
  const cycle = {};
  cycle.self = cycle;
  page.window.console.log('점수', 3, { a: 1 }, cycle);
  page.window.console.error('앗', 'x');
  assert.deepEqual(page.told, [
    { message: { type: fromPreview.runStart }, origin: app },
    { message: { type: fromPreview.consoleLog, data: '점수 3 {"a":1} [Object]' }, origin: app },
    { message: { type: fromPreview.consoleError, data: '앗 x' }, origin: app },
  ]);
  assert.deepEqual(page.printed, [['log', '점수', 3, { a: 1 }, cycle], ['error', '앗', 'x']], 'the page\'s own console still prints');
});

test('the console bridge names an error\'s file by its path below the virtual server', () => {
  const page = run('tolami-console-bridge', previewWindow());
  // [what, the source address, the file named]
  const cases = [
    ['a page in a folder', 'https://p.example/tolami/virtual-server/sub/index.html?t=1', 'sub/index.html?t=1'],
    ['a script at the top', 'tolami://preview-00/virtual-server/game.js', 'game.js'],
    ['an address elsewhere: its last part', 'https://cdn.example/lib/x.js', 'x.js'],
    ['no address', undefined, ''],
  ];
  for (const [what, source, fileName] of cases) {
    page.told.length = 0;
    assert.equal(page.window.onerror('ReferenceError: a is not defined', source, 4, 2), false, what);
    assert.deepEqual(page.told[0].message, {
      type: fromPreview.runtimeError, message: 'ReferenceError: a is not defined', lineno: 4, colno: 2, fileName,
    }, what);
  }
});

test('the console bridge reports an unhandled rejection with the place in its stack', () => {
  const page = run('tolami-console-bridge', previewWindow());
  const error = new TypeError('Failed to fetch');
  error.stack = 'TypeError: Failed to fetch\n    at load (https://p.example/virtual-server/js/data.js:12:5)';
  page.fire('unhandledrejection', { reason: error });
  page.fire('unhandledrejection', { reason: '그냥 글' });
  assert.deepEqual(page.told.slice(1).map(({ message }) => message), [
    { type: fromPreview.runtimeError, message: 'Uncaught (in promise) TypeError: Failed to fetch', lineno: 12, fileName: 'js/data.js' },
    { type: fromPreview.runtimeError, message: 'Uncaught (in promise) 그냥 글', lineno: undefined, fileName: '' },
  ]);
});

test('the console bridge takes Ctrl/Cmd+S from the page and passes every other key on', () => {
  // [keys, whether it is the save shortcut]
  const cases = [
    [{ ctrlKey: true, key: 's', code: 'KeyS' }, true],
    [{ metaKey: true, key: 'S', code: 'KeyS' }, true],
    [{ ctrlKey: true, key: 'ㄴ', code: 'KeyS' }, true],
    [{ ctrlKey: true, shiftKey: true, key: 'S', code: 'KeyS' }, false],
    [{ ctrlKey: true, altKey: true, key: 's', code: 'KeyS' }, false],
    [{ key: 's', code: 'KeyS' }, false],
    [{ ctrlKey: true, key: 'a', code: 'KeyA' }, false],
  ];
  for (const [keys, saves] of cases) {
    const page = run('tolami-console-bridge', previewWindow());
    const event = page.fire('keydown', keyEvent(keys));
    assert.equal(page.types().includes(fromPreview.saveShortcut), saves, JSON.stringify(keys));
    assert.equal(Boolean(event.prevented), saves, `${JSON.stringify(keys)}: the browser's own key`);
  }
});

test('in a window of its own no bridge posts anything', () => {
  const page = previewWindow({ ownWindow: true, search: '?tolami-quiet' });
  for (const id of scripts.keys()) run(id, page);
  page.window.console.log('x');
  page.fire('keydown', keyEvent({ ctrlKey: true, key: 's', code: 'KeyS' }));
  assert.equal(page.window.alert(), 'the real alert', 'dialogs stay real');
  assert.deepEqual(page.told, []);
});

test('the hot CSS bridge applies only what the app\'s page sends', () => {
  const page = run('tolami-hot-css-bridge', previewWindow());
  fromApp(page, { type: toPreview.updateCss, css: 'h1 { color: red; }' });
  fromApp(page, { type: toPreview.updateCss, css: 'h1 { color: blue; }' });
  fromApp(page, { type: toPreview.updateCss, css: 'from elsewhere' }, { origin: 'https://other.example' });
  fromApp(page, { type: toPreview.updateCss, css: 'from a child' }, { source: {} });
  fromApp(page, { type: toPreview.pickStart, css: 'another order' });
  assert.deepEqual(page.head.children.map(({ id, localName, textContent }) => [id, localName, textContent]), [
    ['tolami-hot-css', 'style', 'h1 { color: blue; }'],
  ]);
});

// A small document: html > body > (p, script#tolami-x, p, div > p), as elements with the
// links the pick bridge walks.
function smallDocument() {
  const element = (localName, parentElement, id = '') => {
    const node = { localName, id, nodeType: 1, parentElement, previousElementSibling: null };
    if (parentElement) {
      node.previousElementSibling = parentElement.lastChild ?? null;
      parentElement.lastChild = node;
    }
    node.getBoundingClientRect = () => ({ left: 1, top: 2, width: 30, height: 40, x: 9 });
    return node;
  };
  const html = element('html', null);
  const body = element('body', html);
  element('p', body);
  element('script', body, 'tolami-console-bridge');
  const second = element('p', body);
  const div = element('div', body);
  return { second, inner: element('p', div) };
}

test('the pick bridge, once asked, reports the element under the pointer and picks the one clicked', () => {
  const page = run('tolami-pick-bridge', previewWindow({ pathname: '/virtual-server/sub/index.html' }));
  const { second, inner } = smallDocument();
  const pointer = (type, target) => page.fire(type, Object.assign(keyEvent({}), { type, target }));
  assert.equal(pointer('click', second).prevented, undefined, 'before it is asked, clicks reach the page');
  fromApp(page, { type: toPreview.pickStart }, { origin: 'https://other.example' });
  pointer('mousemove', second);
  assert.deepEqual(page.told, [], 'an order from elsewhere is not taken');

  fromApp(page, { type: toPreview.pickStart });
  pointer('mousemove', second);
  const down = pointer('pointerdown', inner);
  const click = pointer('click', inner);
  assert.ok(down.prevented && down.stopped && click.prevented && click.stopped, 'the page\'s own handlers never see them');
  assert.equal(pointer('click', second).prevented, undefined, 'one click picks, then the page has its clicks back');
  assert.deepEqual(page.told, [
    { message: { type: fromPreview.pickHover, tag: 'p', box: { left: 1, top: 2, width: 30, height: 40 } }, origin: app },
    {
      message: { type: fromPreview.elementPicked, path: [['html', 0], ['body', 0], ['div', 0], ['p', 0]], page: '/virtual-server/sub/index.html' },
      origin: app,
    },
  ]);

  fromApp(page, { type: toPreview.pickStart });
  pointer('click', second);
  assert.deepEqual(page.told.at(-1).message.path, [['html', 0], ['body', 0], ['p', 1]], 'the bridge\'s own script is not counted');
});

test('the pick bridge ends on Escape and on the app\'s stop', () => {
  const page = run('tolami-pick-bridge', previewWindow());
  fromApp(page, { type: toPreview.pickStart });
  const escape = page.fire('keydown', keyEvent({ key: 'Escape' }));
  assert.ok(escape.prevented && escape.stopped);
  assert.deepEqual(page.types(), [fromPreview.pickCancelled]);
  fromApp(page, { type: toPreview.pickStart });
  fromApp(page, { type: toPreview.pickStop });
  const later = page.fire('keydown', keyEvent({ key: 'Escape' }));
  assert.equal(later.prevented, undefined, 'stopped: Escape is the page\'s again');
  assert.deepEqual(page.types(), [fromPreview.pickCancelled]);
});

test('the quiet-dialogs bridge answers dialogs quietly only in a reload of the page\'s own', () => {
  // [the page's query, whether its dialogs are quiet]
  const cases = [
    ['?t=1&tolami-quiet', true],
    ['?tolami-quiet&x=1', true],
    ['?t=1', false],
    ['?t=1&tolami-quieter', false],
    ['', false],
  ];
  for (const [search, quiet] of cases) {
    const page = run('tolami-quiet-dialogs-bridge', previewWindow({ search }));
    if (!quiet) {
      assert.equal(page.window.alert(), 'the real alert', search);
      continue;
    }
    assert.deepEqual(
      [page.window.alert('안녕'), page.window.confirm('계속할까요?'), page.window.prompt()],
      [undefined, false, null],
      search,
    );
    assert.deepEqual(page.told, [
      { message: { type: fromPreview.quietDialog, kind: 'alert', text: '안녕' }, origin: app },
      { message: { type: fromPreview.quietDialog, kind: 'confirm', text: '계속할까요?' }, origin: app },
      { message: { type: fromPreview.quietDialog, kind: 'prompt', text: '' }, origin: app },
    ], search);
  }
});
