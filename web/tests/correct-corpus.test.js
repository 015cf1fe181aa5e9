// The checks say nothing about correct pages and style sheets: every file of the corpus in
// fixtures/correct-pages (written for this, pupil-sized, in Korean) gives no finding, with the
// corpus itself as the project, so that its links are checked too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readCorpus } from './fixtures/correct-corpus.js';
import { checkProjectFile, isCheckedFile } from '../src/base/project-checks.js';

test('the correct corpus gives no finding', () => {
  const files = readCorpus();
  const checked = [...files.keys()].filter(isCheckedFile);
  assert.ok(checked.length >= 8, `the corpus has its pages and sheets: ${checked.join(', ')}`);
  for (const path of checked) {
    const findings = checkProjectFile(path, files.get(path), files).map(({ kind, line, message }) => `${line}: ${kind} ${message}`);
    assert.deepEqual(findings, [], path);
  }
});
