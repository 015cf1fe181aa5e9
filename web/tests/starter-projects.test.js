// The example projects: at least the five a pupil is promised, each with a card text, each
// file one a project may hold, every page and style sheet passing the page's own checks
// without a word, every script parsing, and nothing fetched from the internet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parse } from 'acorn';
import { messages } from '../src/base/messages.js';
import { checkProjectFile } from '../src/base/project-checks.js';
import { projectFolderName, zipPathRefusal } from '../src/base/zip-entries.js';
import { starterProjects } from '../src/base/starter-projects.js';

test('the five examples pupils are promised are there, each with a title and a card text', () => {
  assert.deepEqual(
    starterProjects.map(({ id }) => messages.examples[id]?.title),
    ['빈 페이지', '나를 소개하는 페이지', '사진 앨범', '퀴즈', '캔버스 게임'],
  );
  for (const { id } of starterProjects) assert.ok(messages.examples[id].text, id);
});

for (const { id, files } of starterProjects) {
  test(`${id}: every file is allowed, checked silently, offline, and says what to change first`, () => {
    const paths = new Set(files.map(([path]) => path));
    assert.ok(paths.has('index.html'), `${id} has index.html`);
    assert.equal(projectFolderName(messages.examples[id].title, ''), messages.examples[id].title, `${id}'s folder name`);
    for (const [path, text] of files) {
      assert.equal(zipPathRefusal(path), '', `${id}/${path} is a path a project may hold`);
      assert.deepEqual(checkProjectFile(path, text, paths), [], `${id}/${path} passes the page's checks`);
      assert.doesNotMatch(text, /(?:src|href)=["'](?:https?:)?\/\//, `${id}/${path} fetches nothing`);
      if (path.endsWith('.js')) {
        assert.doesNotThrow(() => parse(text, { ecmaVersion: 'latest', sourceType: 'script' }), `${id}/${path} parses`);
      }
    }
    assert.ok(
      files.some(([path, text]) => !path.endsWith('.svg') && /먼저 바꿔 보세요/.test(text)),
      `${id} says what to change first`,
    );
  });
}
