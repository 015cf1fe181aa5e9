// The names by which the page and the desktop host reach each other are strings on both
// sides: the host's commands, the requests its bridge answers itself, the bridge object, the
// page's answering function for the preview's files and the web extension's functions. A name
// changed on one side only fails at run time, in the window. This test reads the sources as
// text and finds each name in every place it must be, and every name any of those places
// knows in its table below; the host's commands also in the command fuzzer's dictionary.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const read = (file) => readFileSync(join(repo, file), 'utf8');

// The text without its // and /* */ comments, so that a name left only in a comment does not
// count. A "//" right after ":" is part of an address ("tolami://app/") and stays.
function code(text) {
  return text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:])\/\/[^\n]*/g, '$1');
}

function filesUnder(folder, extension) {
  return readdirSync(join(repo, folder), { recursive: true })
    .filter((file) => file.endsWith(extension))
    .map((file) => join(folder, file));
}

const matches = (text, pattern, group = 1) => new Set([...text.matchAll(pattern)].map((match) => match[group]));

// Globals of the page's window that the two sides share.
const sharedGlobal = /\b(__tolami\w+|__TOLAMI\w+__|tolamiHost)\b/g;

const pageSources = filesUnder('web/src', '.js').map((file) => ({ file, text: code(read(file)) }));
const pageCode = pageSources.map(({ text }) => text).join('\n');

// Each host command's name and the argument keys its row names, in order. A row reads
// {"name", ARGUMENTS, handler}, where ARGUMENTS is {} or a constant array of ArgumentSpec,
// whose entries are {"key", kind} or a constant ArgumentSpec of that form.
function hostCommandKeys() {
  const text = code(read('native/src/core/commands.cpp'));
  const table = /\bkCommands\[\]\s*=\s*\{([\s\S]*?)\n\};/.exec(text);
  assert.ok(table, 'no kCommands table in native/src/core/commands.cpp');
  const specs = new Map([...text.matchAll(/\bconstexpr ArgumentSpec (k\w+)\{"([^"]+)",/g)].map(([, name, key]) => [name, key]));
  const arrays = new Map(
    [...text.matchAll(/\bconstexpr ArgumentSpec (k\w+)\[\]\s*=\s*\{([\s\S]*?)\};/g)].map(([, name, body]) => [
      name,
      [...body.matchAll(/\{"([^"]+)",|\b(k\w+)\b(?!::)/g)]
        .filter((match) => match[1] || specs.has(match[2]))
        .map((match) => match[1] ?? specs.get(match[2])),
    ]),
  );
  const commands = new Map();
  for (const [, name, argumentsName] of table[1].matchAll(/\n\s*\{"([^"]+)",\s*(\{\}|k\w+)/g)) {
    assert.ok(argumentsName === '{}' || arrays.has(argumentsName), `${name}: no argument array ${argumentsName}`);
    commands.set(name, argumentsName === '{}' ? [] : arrays.get(argumentsName));
  }
  return commands;
}

// The request names bridge_protocol.cpp answers itself (compared with request->command), from
// the constants of bridge_protocol.h.
function bridgeRequests() {
  const constants = new Map(
    [...code(read('native/src/core/bridge_protocol.h')).matchAll(/\b(k\w+)\s*=\s*"([^"]*)"/g)].map(([, name, value]) => [
      name,
      value,
    ]),
  );
  const compared = matches(code(read('native/src/core/bridge_protocol.cpp')), /request->command\s*==\s*(k\w+)/g);
  return new Set([...compared].map((constant) => constants.get(constant) ?? `${constant} (no value found)`));
}

// Every place, with the names it knows. `complete`: every name found there needs a row.
const places = {
  hostCommands: {
    where: 'native/src/core/commands.cpp (the command table kCommands)',
    names: new Set(hostCommandKeys().keys()),
    complete: true,
  },
  fuzzDictionary: {
    where: 'native/fuzz/command.dict',
    names: matches(read('native/fuzz/command.dict'), /^"(.*)"$/gm),
  },
  bridgeRequests: {
    where: 'native/src/core/bridge_protocol.cpp (the requests the bridge answers itself)',
    names: bridgeRequests(),
    complete: true,
  },
  pageRequests: {
    where: "web/src (the page's invoke calls)",
    names: matches(pageCode, /\binvoke\w*\(\s*(['"])([^'"]+)\1/g, 2),
    complete: true,
  },
  hostGlobals: {
    where: "native/src/*.cpp (the page's globals the host defines or calls)",
    names: matches(
      filesUnder('native/src/shell', '.cpp')
        .map((file) => code(read(file)))
        .join('\n'),
      sharedGlobal,
    ),
    complete: true,
  },
  extensionGlobals: {
    where: 'native/src/web_extension/*.cpp (the bridge and the functions it defines in the page)',
    names: matches(
      filesUnder('native/src/web_extension', '.cpp')
        .map((file) => code(read(file)))
        .join('\n'),
      sharedGlobal,
    ),
    complete: true,
  },
  pageGlobals: {
    where: 'web/src (names of the window it reads or defines)',
    names: matches(pageCode, sharedGlobal),
  },
  // What the page reads from its window or globalThis by name: each must come from the host.
  pageWindowReads: {
    where: 'web/src (window.NAME and globalThis.NAME)',
    names: matches(pageCode, /\b(?:window|globalThis)\.(__tolami\w+|__TOLAMI\w+__|tolamiHost)\b/g),
    complete: true,
  },
};

const { hostCommands, fuzzDictionary, pageRequests, hostGlobals, extensionGlobals, pageGlobals } = places;
const command = [hostCommands, fuzzDictionary, pageRequests];
const bridge = places.bridgeRequests;

// Each name and every place it must be found in.
const names = [
  ['start_project_server', command],
  ['stop_project_server', command],
  ['write_project_file', command],
  ['rename_project_file', command],
  ['delete_project_file', command],
  ['project_file_exists', command],
  ['create_project_folder', command],
  ['open_project_url', command],
  // The page opens projects through bundle:ticket; the listing's JSON stays a command for the
  // tests (and any other caller).
  ['list_project_files', [hostCommands, fuzzDictionary]],
  ['bundle:ticket', [bridge, pageRequests]],
  ['dialog:open', [bridge, pageRequests]],
  ['dialog:new-project', [bridge, pageRequests]],
  ['import:ticket', [bridge, pageRequests]],
  ['project:close', [bridge, pageRequests]],
  ['preview:origin', [bridge, pageRequests]],
  // The bridge object, under its two names, which the web extension defines in the app page.
  ['__TOLAMI_HOST__', [extensionGlobals, pageGlobals]],
  ['tolamiHost', [extensionGlobals, pageGlobals]],
  // The page's answer for the preview's files, which the app scheme asks for.
  ['__tolamiAnswerVirtualFile', [hostGlobals, pageGlobals]],
  // The web extension's functions, which the page calls where they exist.
  ['__tolamiReadBundle', [extensionGlobals, pageGlobals]],
  ['__tolamiReleaseMemory', [extensionGlobals, pageGlobals]],
];

for (const [name, wanted] of names) {
  test(`${name} is in ${wanted.map((place) => place.where.split(' ')[0]).join(', ')}`, () => {
    const missing = wanted.filter((place) => !place.names.has(name)).map((place) => place.where);
    assert.deepEqual(missing, [], `${name} is missing from ${missing.join('; ')}`);
  });
}

for (const place of Object.values(places).filter((entry) => entry.complete)) {
  test(`every name in ${place.where} is one of the shared names above`, () => {
    assert.ok(place.names.size > 0, `no names found in ${place.where}: has its form changed?`);
    const known = new Set(names.map(([name]) => name));
    const unknown = [...place.names].filter((name) => !known.has(name));
    assert.deepEqual(
      unknown,
      [],
      `${place.where} has ${unknown.join(', ')}, which the other side may not know: add a row for it, with every place it must be in`,
    );
  });
}

// The page sends each command the argument keys its row names, and the fuzzer's
// dictionary holds every key (as a JSON string).
test("the page sends each host command the keys its row names, and the dictionary has every key", () => {
  const problems = [];
  for (const [name, keys] of hostCommandKeys()) {
    const hostKeys = [...keys].sort();
    for (const key of hostKeys) {
      if (!fuzzDictionary.names.has(`\\"${key}\\"`)) problems.push(`${name}: key ${key} missing from ${fuzzDictionary.where}`);
    }
    for (const { file, text } of pageSources) {
      const call = new RegExp(`\\binvoke\\w*\\(\\s*(['"])${name}\\1\\s*(?:,\\s*\\{([^}]*)\\})?\\s*\\)`, 'g');
      for (const match of text.matchAll(call)) {
        const pageKeys = [...matches(match[2] ?? '', /(?:^|,)\s*(\w+)/g)].sort();
        if (pageKeys.join() !== hostKeys.join()) {
          problems.push(`${name}: ${relative('web', file)} sends {${pageKeys.join(', ')}}, the host reads {${hostKeys.join(', ')}}`);
        }
      }
    }
  }
  assert.deepEqual(problems, [], problems.join('\n'));
});
