import { test } from 'node:test';
import assert from 'node:assert/strict';
import { folderAddress, previewPlacement } from '../src/base/preview-settings.js';

const addresses = [
  ['an https folder', 'https://preview.school.example/tolami/', 'https://preview.school.example/tolami/'],
  ['a folder without its last slash', 'https://preview.school.example/tolami', 'https://preview.school.example/tolami/'],
  ['a host root', 'https://preview.school.example', 'https://preview.school.example/'],
  ['spaces around it', '  https://preview.school.example/t/  ', 'https://preview.school.example/t/'],
  ['a query and a fragment are dropped', 'https://p.example/t/?x=1#y', 'https://p.example/t/'],
  ['plain http on localhost', 'http://localhost:8081/', 'http://localhost:8081/'],
  ['plain http on 127.0.0.1', 'http://127.0.0.1:8081/tolami/', 'http://127.0.0.1:8081/tolami/'],
  ['plain http on [::1]', 'http://[::1]:8081/', 'http://[::1]:8081/'],
  ['plain http elsewhere: no secure context, no worker', 'http://preview.school.example/', null],
  ['a user part', 'https://user:pw@preview.school.example/', null],
  ['another scheme', 'ftp://preview.school.example/', null],
  ['a file address', 'file:///home/pupil/', null],
  ['no address', '', null],
  ['not text', 42, null],
  ['not an address', 'preview.school.example', null],
];

for (const [name, text, expected] of addresses) {
  test(`a setting's folder address: ${name}`, () => {
    assert.equal(folderAddress(text), expected);
  });
}

const app = 'https://school.example/tolami/';
const preview = 'https://preview.school.example/tolami/';

const placements = [
  ['both addresses, the page at the app',
    { app, preview }, app, { kind: 'separate', previewFolder: preview, appFolder: app }],
  ['the app folder written without its last slash',
    { app: 'https://school.example/tolami', preview }, `${app}`, { kind: 'separate', previewFolder: preview, appFolder: app }],
  ['two ports of one machine',
    { app: 'http://127.0.0.1:8080/', preview: 'http://127.0.0.1:8081/' }, 'http://127.0.0.1:8080/',
    { kind: 'separate', previewFolder: 'http://127.0.0.1:8081/', appFolder: 'http://127.0.0.1:8080/' }],
  ['the page opened under the preview address', { app, preview }, preview, { kind: 'elsewhere', appFolder: app }],
  ['no settings file', null, app, { kind: 'shared', reason: 'unset' }],
  ['the file as published (both empty)', { app: '', preview: '' }, app, { kind: 'shared', reason: 'unset' }],
  ['no preview address', { app }, app, { kind: 'shared', reason: 'unset' }],
  ['a preview address but no app address', { preview }, app, { kind: 'shared', reason: 'invalid' }],
  ['a preview address that cannot serve', { app, preview: 'http://preview.school.example/' }, app,
    { kind: 'shared', reason: 'invalid' }],
  ['both in one origin', { app, preview: 'https://school.example/preview/' }, app, { kind: 'shared', reason: 'same-origin' }],
  ['the settings name another app address', { app: 'https://other.example/', preview }, app,
    { kind: 'shared', reason: 'other-app' }],
  ['not an object', 'https://preview.school.example/', app, { kind: 'shared', reason: 'unset' }],
];

for (const [name, settings, page, expected] of placements) {
  test(`where the preview runs: ${name}`, () => {
    assert.deepEqual(previewPlacement(settings, page), expected);
  });
}
