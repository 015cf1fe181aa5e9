// The contract both sides are generated from (contract/bridge.json, by contract/generate.mjs):
// it keeps its own rules, the page's module is what the generator makes of it now, the
// generator refuses a contract that breaks a rule (naming the entry), and the page's bridge
// clients send what the contract names. The host's side is checked where it is compiled: its
// operation tables assert one row per request of the contract (bridge_contract.h), and a
// native test holds every request to its arguments and its folder grant by kind.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import {
  contractProblems,
  cppHeader,
  fuzzDictionary,
  jsModule,
  readContract,
} from '../../contract/generate.mjs';
import { bridgeRequests, pageGlobals, requestArguments } from '../src/base/bridge-contract.js';

const contract = readContract();
const moduleFile = fileURLToPath(new URL('../src/base/bridge-contract.js', import.meta.url));

test('contract/bridge.json keeps every rule of the generator', () => {
  assert.deepEqual(contractProblems(contract), []);
});

test("the page's bridge-contract.js is what the generator makes of the contract now", () => {
  assert.equal(
    readFileSync(moduleFile, 'utf8'),
    jsModule(contract),
    'web/src/base/bridge-contract.js is stale: run `npm run contract` in web/ (npm test, build and dev do)',
  );
});

// A copy of the contract with one change.
const changed = (change) => {
  const copy = structuredClone(contract);
  change(copy);
  return copy;
};

const brokenContracts = [
  ['a request name taken twice', (c) => c.bridgeRequests.push({ ...c.bridgeRequests[0] }), 'bridgeRequests dialog:open: the name is taken'],
  [
    'a command named like a bridge request',
    (c) => c.commands.push({ name: 'file:size', arguments: [], answer: 'x' }),
    'commands file:size: the name does not have the form of commands',
  ],
  [
    'an argument of an unknown kind',
    (c) => c.commands[0].arguments.push({ key: 'folderName', kind: 'folder' }),
    'commands start_project_server: folderName has the unknown kind folder',
  ],
  [
    'a key that is not camelCase',
    (c) => (c.commands[3].arguments[1].key = 'file_path'),
    'commands write_project_file: argument key file_path is not camelCase',
  ],
  [
    'one key twice',
    (c) => c.commands[3].arguments.push({ key: 'content', kind: 'text' }),
    'commands write_project_file: argument content twice',
  ],
  ['a request without its answer', (c) => delete c.bridgeRequests[4].answer, 'bridgeRequests project:close: no answer described'],
  ['an empty shared text', (c) => (c.texts.nameTaken.text = ''), 'texts nameTaken: no text'],
  ['a limit that is no whole number', (c) => (c.limits.importFileBytes.value = 2.5), 'limits importFileBytes: not a positive integer'],
  ['a blocked name in capitals', (c) => c.blockedNames.names.push('Build'), 'blockedNames: Build is not lower case'],
  ['a bundle tag of two letters', (c) => (c.bundleLayout.endTag = 'EN'), 'bundleLayout endTag: not one character'],
  ['an extension twice', (c) => c.contentTypes.rows.push({ ...c.contentTypes.rows[0] }), 'contentTypes html: twice'],
  [
    'an asset the virtual server labels',
    (c) => (c.contentTypes.rows.find((row) => row.extension === 'ttf').virtualServer = true),
    'contentTypes ttf: an asset is no project file to serve',
  ],
  [
    "a page file typed unlike the project's file",
    (c) => (c.contentTypes.rows.find((row) => row.extension === 'css').pageFile = 'text/plain'),
    "contentTypes css: the page's own file is typed text/plain, a project's text/css; charset=utf-8",
  ],
  ['a global that is no identifier', (c) => (c.pageGlobals.readBundle.name = 'read-bundle'), 'pageGlobals readBundle: not a list of identifiers'],
];

test('the generator refuses a broken contract and names what is wrong', () => {
  for (const [what, change, problem] of brokenContracts) {
    const broken = changed(change);
    assert.ok(contractProblems(broken).includes(problem), `${what}: ${contractProblems(broken).join('; ') || 'no problem found'}`);
    for (const generate of [cppHeader, jsModule, fuzzDictionary]) {
      assert.throws(() => generate(broken), (error) => error.message.includes(problem), `${what}: ${generate.name}`);
    }
  }
});

test("a request's arguments are checked against the contract before anything is sent", () => {
  assert.deepEqual(requestArguments('write_project_file', { content: '', filePath: 'a.html', folderPath: '/p' }), {
    content: '',
    filePath: 'a.html',
    folderPath: '/p',
  });
  assert.deepEqual(requestArguments('stop_project_server'), {});
  const refusals = [
    ['write_project_file', { folderPath: '/p', filePath: 'a.html' }, 'write_project_file takes {content, filePath, folderPath}, not {filePath, folderPath}'],
    ['delete_project_file', { folderPath: '/p', path: 'a.html' }, 'delete_project_file takes {filePath, folderPath}, not {folderPath, path}'],
    ['project:close', { folderPath: '/p' }, 'project:close takes {}, not {folderPath}'],
    ['list_project_file', { folderPath: '/p' }, 'list_project_file is no request of contract/bridge.json'],
    ['toString', {}, 'toString is no request of contract/bridge.json'],
  ];
  for (const [name, values, message] of refusals) {
    assert.throws(() => requestArguments(name, values), { message }, name);
  }
});

// The bridge clients (web/src/host) against a host stand-in under each of the bridge's names:
// each finds it, and what each sends is a request of the contract with its keys.
test("the page's bridge clients find the host under each of its names and send the contract's requests", async () => {
  const { invoke } = await import('../src/host/bridge-core.js');
  const { open, openNewProject } = await import('../src/host/bridge-dialog.js');
  for (const name of pageGlobals.hostBridge) {
    const sent = [];
    globalThis[name] = { invoke: async (request, args) => sent.push([request, args]) && null };
    try {
      await invoke('project:close');
      await open({ title: '폴더 선택' });
      await openNewProject({ title: '새 프로젝트', name: '퀴즈' });
    } finally {
      delete globalThis[name];
    }
    assert.deepEqual(
      sent.map(([request]) => request),
      ['project:close', 'dialog:open', 'dialog:new-project'],
      `the host under ${name}`,
    );
    for (const [request, args] of sent) {
      assert.ok(Object.hasOwn(bridgeRequests, request), request);
      assert.doesNotThrow(() => requestArguments(request, args), request);
    }
  }
});
