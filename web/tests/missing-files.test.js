import { test } from 'node:test';
import assert from 'node:assert/strict';
import { missingFileNotes } from '../src/base/missing-files.js';

const project = new Map([
  ['index.html', '<img src="img/Cat.png"><script src="Game.js"></script>'],
  ['img/cat.png', new Blob([Uint8Array.of(137, 80, 78, 71)])],
  ['game.js', 'console.log(1);'],
  ['about.html', '<p>about</p>'],
]);

test('a missing file is named with the file of the same path in other letter case, when there is one', () => {
  const cases = [
    ['img/Cat.png', 'img/cat.png'],
    ['IMG/CAT.PNG', 'img/cat.png'],
    ['Game.js', 'game.js'],
    ['About.HTML', 'about.html'],
    ['img/dog.png', null],
    ['img/cat.png.png', null],
    ['없는 파일.js', null],
  ];
  for (const [path, otherCase] of cases) {
    assert.deepEqual(missingFileNotes()(path, 404, project), { path, otherCase }, path);
  }
});

test('answers other than "not found" name nothing', () => {
  const noteAnswer = missingFileNotes();
  for (const status of [200, 500]) {
    assert.equal(noteAnswer('img/cat.png', status, project), null, `status ${status}`);
  }
});

test('each missing path is named once per page load; a page served starts the next load', () => {
  const noteAnswer = missingFileNotes();
  const named = (path, status = 404) => noteAnswer(path, status, project)?.path ?? null;
  const steps = [
    ['index.html', 200, null],
    ['img/Cat.png', 404, 'img/Cat.png'],
    ['img/Cat.png', 404, null],
    ['Game.js', 404, 'Game.js'],
    ['img/Cat.png', 404, null],
    // a reload of the preview
    ['index.html', 200, null],
    ['img/Cat.png', 404, 'img/Cat.png'],
    ['Game.js', 404, 'Game.js'],
    // a page that is not there is named like any file, and starts no load
    ['missing.html', 404, 'missing.html'],
    ['img/Cat.png', 404, null],
    ['missing.html', 404, null],
    // a page served, in either spelling of the extension, does
    ['about.html', 200, null],
    ['missing.html', 404, 'missing.html'],
    ['sub/page.HTM', 200, null],
    ['missing.html', 404, 'missing.html'],
    // a failed answer is no page served
    ['about.html', 500, null],
    ['missing.html', 404, null],
  ];
  steps.forEach(([path, status, expected], index) => {
    assert.equal(named(path, status), expected, `step ${index}: ${path} (${status})`);
  });
});

test('favicon.ico is named only when some project text mentions it', () => {
  const cases = [
    [project, 'favicon.ico', false],
    [project, 'img/FAVICON.ICO', false],
    [new Map([...project, ['index.html', '<link rel="icon" href="favicon.ico">']]), 'favicon.ico', true],
    [new Map([...project, ['style.css', '/* Favicon.ICO lives next door */']]), 'favicon.ico', true],
    // the name inside an image's bytes is no mention
    [new Map([['index.html', ''], ['a.png', new Blob(['favicon.ico'])]]), 'favicon.ico', false],
    [project, 'favicon.png', true],
    [project, 'my-favicon.ico', true],
  ];
  for (const [files, path, reported] of cases) {
    assert.equal(missingFileNotes()(path, 404, files) !== null, reported, `${path} in ${JSON.stringify([...files.keys()])}`);
  }
});
