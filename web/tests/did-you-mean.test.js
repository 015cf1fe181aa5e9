import { test } from 'node:test';
import assert from 'node:assert/strict';
import { closestName, declaredNames, lookedUpId, projectIds, projectNames } from '../src/base/did-you-mean.js';

// [written, candidates, expected]
const closest = [
  ['scroe', ['score', 'scores'], { name: 'score', caseOnly: false }],
  ['strat', ['start', 'stat'], { name: 'start', caseOnly: false }],
  ['getElementByID', ['getElementById'], { name: 'getElementById', caseOnly: true }],
  ['addEventListner', ['addEventListener', 'removeEventListener'], { name: 'addEventListener', caseOnly: false }],
  ['score', ['score', 'scroe'], null],
  // too far, or too short to guess
  ['banana', ['score'], null],
  ['xy', ['xz'], null],
  ['abc', ['abd'], { name: 'abd', caseOnly: false }],
  ['abc', ['xyz'], null],
  ['점슈', ['점수'], null],
  ['점수들', ['점수를'], { name: '점수를', caseOnly: false }],
];

for (const [written, candidates, expected] of closest) {
  test(`closestName: ${written} among ${candidates.join(', ')}`, () => {
    assert.deepEqual(closestName(written, candidates), expected);
  });
}

test('declaredNames: let, const, var, function, class, Korean names too', () => {
  assert.deepEqual(
    declaredNames('let score = 0;\nconst 점수 = 1; var a, b;\nfunction showScore() {}\nclass Hero {}\nasync function* go() {}'),
    ['score', '점수', 'a', 'showScore', 'Hero', 'go'],
  );
});

test('projectNames and projectIds read scripts and HTML of the project only', () => {
  const files = new Map([
    ['index.html', '<div id="start"></div><p id=score>0</p><script>let lives = 3;</script><!-- <b id="not"> -->'],
    ['game.js', 'const speed = 2;'],
    ['notes.txt', 'let ignored = 1;'],
    ['pic.png', new Blob([])],
  ]);
  assert.deepEqual(projectNames(files), ['lives', 'speed']);
  assert.deepEqual(projectIds(files), ['start', 'score']);
});

test('lookedUpId: getElementById and querySelector("#…") on a line, else null', () => {
  assert.equal(lookedUpId('document.getElementById("strat").onclick = go;'), 'strat');
  assert.equal(lookedUpId("const b = document.getElementById('score-board');"), 'score-board');
  assert.equal(lookedUpId('document.querySelector("#go").click()'), 'go');
  assert.equal(lookedUpId('document.querySelector(".go").click()'), null);
  assert.equal(lookedUpId(undefined), null);
});
