// Generates both sides of contract/bridge.json: the host's C++ header and the page's ES
// module, so that a fact the two must agree on is written once. Run by the native build (the
// header, into the build folder) and by the page's npm scripts (the module, before the tests,
// the build and the dev server):
//
//   node contract/generate.mjs [--header FILE] [--module FILE]
//                              [--fuzz-dictionary FILE --fuzz-dictionary-base FILE]
//
// A contract that breaks a rule of checkContract() stops the generation with every problem
// named. A file is written only when its text changes, so that nothing is rebuilt for nothing.

import { readFileSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const contractFile = resolve(dirname(fileURLToPath(import.meta.url)), 'bridge.json');

export function readContract(file = contractFile) {
  return JSON.parse(readFileSync(file, 'utf8'));
}

// ---- checks ----------------------------------------------------------------------------

const camelCase = /^[a-z][a-zA-Z0-9]*$/;
const commandName = /^[a-z][a-z0-9]*(_[a-z0-9]+)+$/; // the command table: write_project_file
const bridgeRequestName = /^[a-z]+:[a-z]+(-[a-z]+)*$/; // the bridge's own: dialog:new-project
const contentKinds = new Set(['text', 'image', 'media', 'asset']);

// A type without its parameters, the JavaScript types under one name: the page's own files are
// sent without a charset, and scripts as text/javascript, but never as another type.
const javaScriptTypes = new Set(['text/javascript', 'application/javascript']);
function essence(type) {
  const bare = type.split(';')[0].trim().toLowerCase();
  return javaScriptTypes.has(bare) ? 'text/javascript' : bare;
}

// Every problem of `contract` as a line; none for a contract both sides can be generated from.
export function contractProblems(contract) {
  const problems = [];
  const kinds = Object.keys(contract.argumentKinds ?? {});
  if (kinds.length === 0) problems.push('argumentKinds: none');
  for (const kind of kinds) if (!camelCase.test(kind)) problems.push(`argumentKinds: ${kind} is not camelCase`);

  const names = new Set();
  const requestGroups = [
    ['commands', commandName],
    ['bridgeRequests', bridgeRequestName],
  ];
  for (const [group, form] of requestGroups) {
    if (!Array.isArray(contract[group]) || contract[group].length === 0) problems.push(`${group}: none`);
    for (const request of contract[group] ?? []) {
      const where = `${group} ${request.name}`;
      if (!form.test(request.name ?? '')) problems.push(`${where}: the name does not have the form of ${group}`);
      if (names.has(request.name)) problems.push(`${where}: the name is taken`);
      names.add(request.name);
      if (!request.answer) problems.push(`${where}: no answer described`);
      if (!Array.isArray(request.arguments)) {
        problems.push(`${where}: no list of arguments`);
        continue;
      }
      const keys = new Set();
      for (const argument of request.arguments) {
        if (!camelCase.test(argument.key ?? '')) problems.push(`${where}: argument key ${argument.key} is not camelCase`);
        if (keys.has(argument.key)) problems.push(`${where}: argument ${argument.key} twice`);
        keys.add(argument.key);
        if (!kinds.includes(argument.kind)) problems.push(`${where}: ${argument.key} has the unknown kind ${argument.kind}`);
      }
      if (request.address && !/^\/__[a-z-]+\/$/.test(request.address.prefix ?? '')) {
        problems.push(`${where}: the address prefix ${request.address.prefix} is not of the form /__name/`);
      }
    }
  }

  for (const [name, entry] of Object.entries(contract.pageGlobals ?? {})) {
    const globals = entry.names ?? [entry.name];
    if (globals.length === 0 || globals.some((global) => !/^[A-Za-z_$][\w$]*$/.test(global ?? ''))) {
      problems.push(`pageGlobals ${name}: not a list of identifiers`);
    }
  }
  for (const [key, entry] of Object.entries(contract.texts ?? {})) {
    if (!camelCase.test(key)) problems.push(`texts ${key}: not camelCase`);
    if (typeof entry.text !== 'string' || entry.text === '') problems.push(`texts ${key}: no text`);
    if (/[\u0000-\u001f]/.test(entry.text ?? '')) problems.push(`texts ${key}: a control character`);
  }
  for (const [key, entry] of Object.entries(contract.limits ?? {})) {
    if (!Number.isSafeInteger(entry.value) || entry.value <= 0) problems.push(`limits ${key}: not a positive integer`);
  }
  for (const name of contract.blockedNames?.names ?? []) {
    if (name !== name.toLowerCase()) problems.push(`blockedNames: ${name} is not lower case`);
  }
  const layout = contract.bundleLayout ?? {};
  for (const tag of ['fileTag', 'endTag', 'failureTag']) {
    if (typeof layout[tag] !== 'string' || layout[tag].length !== 1) problems.push(`bundleLayout ${tag}: not one character`);
  }

  const extensions = new Set();
  for (const row of contract.contentTypes?.rows ?? []) {
    const where = `contentTypes ${row.extension}`;
    if (!/^[a-z0-9]+$/.test(row.extension ?? '')) problems.push(`${where}: not a lower-case extension`);
    if (extensions.has(row.extension)) problems.push(`${where}: twice`);
    extensions.add(row.extension);
    if (row.kind === undefined) {
      if (row.type !== undefined || row.virtualServer !== undefined) problems.push(`${where}: a type without a kind`);
      if (row.pageFile === undefined) problems.push(`${where}: neither a kind nor a pageFile`);
    } else {
      if (!contentKinds.has(row.kind)) problems.push(`${where}: the unknown kind ${row.kind}`);
      if (typeof row.type !== 'string') problems.push(`${where}: no type`);
      if (typeof row.virtualServer !== 'boolean') problems.push(`${where}: virtualServer is not true or false`);
      if (row.kind === 'asset' && row.virtualServer) problems.push(`${where}: an asset is no project file to serve`);
      if (row.pageFile !== undefined && essence(row.pageFile) !== essence(row.type)) {
        problems.push(`${where}: the page's own file is typed ${row.pageFile}, a project's ${row.type}`);
      }
    }
  }
  return problems;
}

export function checkContract(contract) {
  const problems = contractProblems(contract);
  if (problems.length > 0) throw new Error(`contract/bridge.json:\n  ${problems.join('\n  ')}`);
  return contract;
}

// ---- names -------------------------------------------------------------------------------

// "start_project_server", "dialog:new-project", "folderNotFound" -> "StartProjectServer", ...
const pascal = (text) =>
  text
    .split(/[_:\-]/)
    .filter(Boolean)
    .map((word) => word[0].toUpperCase() + word.slice(1))
    .join('');
const constant = (text) => `k${pascal(text)}`;

const projectKinds = new Set(['text', 'image', 'media']);

// ---- the C++ header --------------------------------------------------------------------

const cppString = (text) => `"${text.replaceAll('\\', '\\\\').replaceAll('"', '\\"')}"`;

// `text` as // comment lines of at most `width` columns after `indent`.
function cppComment(text, indent = '', width = 100) {
  const lines = [];
  let line = '';
  for (const word of text.split(/\s+/)) {
    if (line && indent.length + 3 + line.length + 1 + word.length > width) {
      lines.push(line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  if (line) lines.push(line);
  return lines.map((text) => `${indent}// ${text}`).join('\n');
}

function cppRequests(group, enumName, tableName, contract, comment) {
  const requests = contract[group];
  const space = `${group === 'commands' ? 'command' : 'bridge_request'}_arguments`;
  const argumentArrays = requests
    .filter((request) => request.arguments.length > 0)
    .flatMap((request) => [
      `inline constexpr Argument ${constant(request.name)}[] = {`,
      ...request.arguments.map(({ key, kind }) => `    {${cppString(key)}, ArgumentKind::${constant(kind)}},`),
      '};',
    ]);
  return [
    `namespace ${space} {`,
    ...argumentArrays,
    `}  // namespace ${space}`,
    '',
    cppComment(comment),
    `enum class ${enumName} : std::size_t {`,
    ...requests.flatMap((request) => [cppComment(request.answer, '  '), `  ${constant(request.name)},`]),
    '};',
    `inline constexpr Request ${tableName}[] = {`,
    ...requests.map(
      (request) =>
        `    {${cppString(request.name)}, ${request.arguments.length > 0 ? `${space}::${constant(request.name)}` : '{}'}},`,
    ),
    '};',
  ];
}

function cppContentTypes(contract) {
  const rows = [];
  for (const row of contract.contentTypes.rows) {
    const uses = [];
    if (projectKinds.has(row.kind)) uses.push('kProjectServer');
    if (row.virtualServer) uses.push('kVirtualServer');
    if (row.pageFile !== undefined && row.pageFile === row.type) uses.push('kPageFile');
    if (uses.length > 0) rows.push(`    {${cppString(row.extension)}, ${cppString(row.type)}, ${uses.join(' | ')}},`);
    if (row.pageFile !== undefined && row.pageFile !== row.type) {
      rows.push(`    {${cppString(row.extension)}, ${cppString(row.pageFile)}, kPageFile},`);
    }
  }
  return rows;
}

export function cppHeader(contract) {
  checkContract(contract);
  const kinds = Object.entries(contract.argumentKinds);
  const globals = Object.entries(contract.pageGlobals).map(([name, entry]) =>
    entry.names
      ? `inline constexpr std::string_view ${constant(name)}Globals[] = {${entry.names.map(cppString).join(', ')}};`
      : `inline constexpr std::string_view ${constant(name)}Global = ${cppString(entry.name)};`,
  );
  const addresses = [...contract.commands, ...contract.bridgeRequests]
    .filter((request) => request.address)
    .map((request) => `inline constexpr std::string_view ${constant(request.name)}AddressPrefix = ${cppString(request.address.prefix)};`);
  const layout = contract.bundleLayout;
  const projectExtensions = contract.contentTypes.rows.filter((row) => projectKinds.has(row.kind)).map((row) => row.extension);
  return `${[
    '// Generated by contract/generate.mjs from contract/bridge.json: what the host and the page agree',
    '// on, written once for both. Edit the contract, never this file.',
    '#pragma once',
    '',
    '#include <cstddef>',
    '#include <span>',
    '#include <string_view>',
    '',
    'namespace tolami::contract {',
    '',
    "// What an argument of a bridge request means: its kind, not its key's spelling, decides how",
    '// it is read and checked.',
    'enum class ArgumentKind {',
    ...kinds.flatMap(([kind, meaning]) => [cppComment(meaning, '  '), `  ${constant(kind)},`]),
    '};',
    '',
    'struct Argument {',
    '  std::string_view key;',
    '  ArgumentKind kind;',
    '};',
    '',
    '// A request the page sends over the bridge: its name and its arguments, in the order they',
    '// are read.',
    'struct Request {',
    '  std::string_view name;',
    '  std::span<const Argument> arguments;',
    '};',
    '',
    ...cppRequests('commands', 'Command', 'kCommands', contract, "The command table's commands (commands.h): kCommands[i] is Command(i)."),
    '',
    ...cppRequests(
      'bridgeRequests',
      'BridgeRequest',
      'kBridgeRequests',
      contract,
      'The requests the bridge answers itself (bridge_protocol.h): kBridgeRequests[i] is BridgeRequest(i).',
    ),
    '',
    '// Whether `rows` holds one row for each of `requests`, in their order (row i names enumerator',
    '// i). Every table of operations checks itself with it in a static_assert, so that a request',
    '// without an operation, or an operation without a request, does not compile.',
    'template <typename Row, std::size_t N>',
    'constexpr bool one_row_per_request(const Row (&rows)[N], std::span<const Request> requests) {',
    '  if (N != requests.size()) return false;',
    '  for (std::size_t i = 0; i < N; ++i) {',
    '    if (static_cast<std::size_t>(rows[i].request) != i) return false;',
    '  }',
    '  return true;',
    '}',
    '',
    "// The one-time addresses that bridge requests hand out, under the app's origin.",
    ...addresses,
    '',
    "// Names in the app page's window that both sides use.",
    ...Object.values(contract.pageGlobals).flatMap((entry, i) => [cppComment(entry.why), globals[i]]),
    '',
    cppComment(contract.origins.why),
    `inline constexpr std::string_view kAppOrigin = ${cppString(contract.origins.appOrigin)};`,
    `inline constexpr std::string_view kPreviewOriginPrefix = ${cppString(contract.origins.previewOriginPrefix)};`,
    '',
    ...Object.entries(contract.limits).flatMap(([name, entry]) => [
      cppComment(entry.why),
      `inline constexpr std::size_t ${constant(name)} = ${entry.value};`,
    ]),
    '',
    cppComment(contract.blockedNames.why),
    'inline constexpr std::string_view kBlockedNames[] = {',
    ...contract.blockedNames.names.map((name) => `    ${cppString(name)},`),
    '};',
    '',
    '// The extensions of the files a project may hold (the content types of kind text, image, media).',
    'inline constexpr std::string_view kProjectFileExtensions[] = {',
    ...projectExtensions.map((extension) => `    ${cppString(extension)},`),
    '};',
    '',
    cppComment(layout.why),
    `inline constexpr std::string_view kBundleMagic = ${cppString(layout.magic)};`,
    `inline constexpr char kBundleFileTag = '${layout.fileTag}';`,
    `inline constexpr char kBundleEndTag = '${layout.endTag}';`,
    `inline constexpr char kBundleFailureTag = '${layout.failureTag}';`,
    '',
    '// The views of the content-type table (content_types.h), as the bits of ContentTypeRow::uses:',
    "// the project server's project files, the in-window virtual server's answers, the page's own",
    '// files under the app origin. A view takes the first row it uses for an extension.',
    'enum ContentTypeUse : unsigned { kProjectServer = 1, kVirtualServer = 2, kPageFile = 4 };',
    '',
    'struct ContentTypeRow {',
    '  std::string_view extension;  // lower case, without the dot',
    '  std::string_view type;',
    '  unsigned uses;',
    '};',
    '',
    'inline constexpr ContentTypeRow kContentTypes[] = {',
    ...cppContentTypes(contract),
    '};',
    '',
    '}  // namespace tolami::contract',
    '',
    '// The texts the page shows too; messages.h, which includes this header, holds the others.',
    'namespace tolami::messages {',
    '',
    ...Object.entries(contract.texts).flatMap(([name, entry]) => [
      cppComment(entry.why),
      `inline constexpr std::string_view ${constant(name)} =`,
      `    ${cppString(entry.text)};`,
    ]),
    '',
    '}  // namespace tolami::messages',
  ].join('\n')}\n`;
}

// ---- the page's module -----------------------------------------------------------------

const js = (value) => JSON.stringify(value);

export function jsModule(contract) {
  checkContract(contract);
  const requests = [...contract.commands, ...contract.bridgeRequests].map(
    (request) =>
      `  ${js(request.name)}: { arguments: [${request.arguments
        .map(({ key, kind }) => `{ key: ${js(key)}, kind: ${js(kind)} }`)
        .join(', ')}] },`,
  );
  const globals = Object.entries(contract.pageGlobals).map(
    ([name, entry]) => `  ${name}: ${js(entry.names ?? entry.name)},`,
  );
  const rows = contract.contentTypes.rows
    .filter((row) => row.kind !== undefined)
    .map((row) => `  ${js([row.extension, row.type, row.kind, row.virtualServer])},`);
  const layout = contract.bundleLayout;
  const markers = { magic: layout.magic, fileTag: layout.fileTag, endTag: layout.endTag, failureTag: layout.failureTag };
  const origins = { appOrigin: contract.origins.appOrigin, previewOriginPrefix: contract.origins.previewOriginPrefix };
  return `${[
    '// Generated by contract/generate.mjs from contract/bridge.json: what the host and the page agree',
    '// on, written once for both. Edit the contract, never this file.',
    '',
    'const frozen = (value) => {',
    "  if (typeof value === 'object') Object.values(value).forEach(frozen);",
    '  return Object.freeze(value);',
    '};',
    '',
    "// Every request of the bridge by its name, the command table's and the bridge's own, with its",
    '// arguments in the order the host reads them.',
    'export const bridgeRequests = frozen({',
    ...requests,
    '});',
    '',
    "// `values`, the argument object of the request `name`, once its keys are exactly the request's.",
    '// A caller out of step with the contract so fails at its first call, with the keys named,',
    "// instead of being refused by the host's argument check.",
    'export function requestArguments(name, values = {}) {',
    '  if (!Object.hasOwn(bridgeRequests, name)) throw new Error(`${name} is no request of contract/bridge.json`);',
    '  const wanted = bridgeRequests[name].arguments.map((argument) => argument.key).sort();',
    '  const given = Object.keys(values).sort();',
    '  if (wanted.join() !== given.join()) {',
    "    throw new Error(`${name} takes {${wanted.join(', ')}}, not {${given.join(', ')}}`);",
    '  }',
    '  return values;',
    '}',
    '',
    "// Names in the app page's window that both sides use.",
    'export const pageGlobals = frozen({',
    ...globals,
    '});',
    '',
    cppComment(contract.origins.why),
    `export const origins = frozen(${js(origins)});`,
    '',
    '// The texts the host shows too, by their key in contract/bridge.json.',
    'export const sharedTexts = frozen({',
    ...Object.entries(contract.texts).map(([name, entry]) => `  ${name}: ${js(entry.text)},`),
    '});',
    '',
    'export const limits = frozen({',
    ...Object.entries(contract.limits).map(([name, entry]) => `  ${name}: ${entry.value},`),
    '});',
    '',
    cppComment(contract.blockedNames.why),
    `export const blockedNames = frozen(${js(contract.blockedNames.names)});`,
    '',
    cppComment(layout.why),
    `export const bundleLayout = frozen(${js(markers)});`,
    '',
    '// [extension, type, kind, labelled by the virtual server] for every type the page knows.',
    'export const contentTypeRows = frozen([',
    ...rows,
    ']);',
  ].join('\n')}\n`;
}

// ---- the command fuzzer's dictionary -----------------------------------------------------

// The command names and every argument key (as a JSON string), then the hand-written tokens.
export function fuzzDictionary(contract, base = '') {
  checkContract(contract);
  const requests = [...contract.commands, ...contract.bridgeRequests];
  const keys = [...new Set(requests.flatMap((request) => request.arguments.map((argument) => argument.key)))];
  return `${[
    '# Generated by contract/generate.mjs: the requests of contract/bridge.json and their keys',
    ...requests.map((request) => js(request.name)),
    ...keys.map((key) => js(js(key))),
  ].join('\n')}\n${base}`;
}

// ---- command line ------------------------------------------------------------------------

function writeIfChanged(file, text) {
  if (existsSync(file) && readFileSync(file, 'utf8') === text) return;
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, text);
}

function main(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (!flag?.startsWith('--') || value === undefined) throw new Error(`usage: generate.mjs [--header FILE] [--module FILE] [--fuzz-dictionary FILE --fuzz-dictionary-base FILE]`);
    options[flag.slice(2)] = resolve(value);
  }
  const contract = readContract();
  if (options.header) writeIfChanged(options.header, cppHeader(contract));
  if (options.module) writeIfChanged(options.module, jsModule(contract));
  if (options['fuzz-dictionary']) {
    const base = options['fuzz-dictionary-base'] ? readFileSync(options['fuzz-dictionary-base'], 'utf8') : '';
    writeIfChanged(options['fuzz-dictionary'], fuzzDictionary(contract, base));
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
