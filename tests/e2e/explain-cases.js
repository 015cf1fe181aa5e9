// A project full of a pupil's common mistakes, for the console-explanation tests of both
// roads (preview-explain.test.js), and what the console should show for one load of its
// preview, in the page's own texts.
import { PNG_BYTES } from './preview-cases.js';
import { messages } from './views.js';

// Line numbers matter: the null element is on line 11 of index.html, the unknown name on
// line 14, the misspelled method on line 20, the syntax error on line 2 of syntax.js.
const INDEX = [
  '<!doctype html>',
  '<html><head><title>mistakes</title>',
  '<link rel="stylesheet" href="style.css">',
  '</head><body>',
  '<p id="score">0</p>',
  '<img src="img/Cat.png">',
  '<img src="img/dog.png">',
  '<img src="img/dog.png" alt="the same missing picture again">',
  '<img src="&lt;i&gt;pic&lt;/i&gt;.png">',
  '<script>',
  'document.getElementById("scroe").textContent = "1";',
  '</script>',
  '<script>',
  'console.log(scroe);',
  '</script>',
  '<script src="Game.js"></script>',
  '<script src="syntax.js"></script>',
  '<script src="boom.js"></script>',
  // The page marks its body once its last request is answered: the test waits for that mark.
  '<script>fetch("scores.json"); setTimeout(() => fetch("scores.json").finally(() => { document.body.dataset.settled = "yes"; }), 300);</script>',
  '<script>document.getElementByID("score");</script>',
  '</body></html>',
].join('\n');

export const explainProject = {
  'index.html': INDEX,
  'img/cat.png': PNG_BYTES,
  'game.js': 'console.log("game");',
  'syntax.js': 'let score = 0;\nif (score > 1 {\n}\n',
  'boom.js': 'throw new Error("boom");',
};

// The page has <p id="score"> and syntax.js makes `score`: both lines name what was meant.
const missingElement = messages.explainNoSuchId('scroe') + messages.didYouMean('score', false);
const unknownName = messages.explainUnknownName('scroe') + messages.didYouMean('score', false);
const syntax = messages.explainSyntax(2);
// The method is found among the engine's own: only its letter case differs.
const misspelledMethod = messages.explainNotAFunction('document.getElementByID') + messages.didYouMean('getElementById', true);
const missing = (path, otherCase) => `📁 ${messages.htmlChecks.missingFile(path, otherCase)}`;
const place = (file, line) => `[${file}] ${messages.lineNumber(line)}`;

// [what, class, visible text or pattern]: each shows exactly once per load of the preview.
// The error lines themselves are as they always were; one plain line follows them.
export const expectedEntries = [
  ['null element', 'log-item error', new RegExp(`^${escape(place('index.html', 11))}\\n❌ [^\\n]+\\n${escape(missingElement)}$`)],
  ['unknown name', 'log-item error', new RegExp(`^${escape(place('index.html', 14))}\\n❌ [^\\n]+\\n${escape(unknownName)}$`)],
  ['syntax error', 'log-item error', new RegExp(`^${escape(place('syntax.js', 2))}\\n❌ [^\\n]*SyntaxError[^\\n]*\\n${escape(syntax)}$`)],
  ['misspelled method', 'log-item error', new RegExp(`^${escape(place('index.html', 20))}\\n❌ [^\\n]+\\n${escape(misspelledMethod)}$`)],
  ['an error of another kind, without explanation', 'log-item error', new RegExp(`^${escape(place('boom.js', 1))}\\n❌ [^\\n]*Error: boom$`)],
  // Files the page's HTML names are found in its text as the preview starts, with their
  // place; the preview's own asking for them names them no second time.
  // Written twice (lines 7 and 8): named once, at the first.
  ['missing image', 'log-item check missing-file', `${place('index.html', 7)}\n${missing('img/dog.png')}`],
  ['missing style sheet', 'log-item check missing-file', `${place('index.html', 3)}\n${missing('style.css')}`],
  // Only a script asks for it, twice in one load: named by the preview, once.
  ['missing data file', 'log-item missing-file', messages.previewFileMissing('scores.json')],
  ['image in other letter case', 'log-item check missing-file', `${place('index.html', 6)}\n${missing('img/Cat.png', 'img/cat.png')}`],
  ['script in other letter case', 'log-item check missing-file', `${place('index.html', 16)}\n${missing('Game.js', 'game.js')}`],
  ['missing file whose name looks like markup', 'log-item check missing-file', `${place('index.html', 9)}\n${missing('<i>pic</i>.png')}`],
];

// The explanation lines, in the order of the errors above, as copying gives them.
export { place };
export const explanationLines = [missingElement, unknownName, syntax, misspelledMethod];

function escape(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

const matches = ([, className, text], [shownClass, shownText]) =>
  shownClass === className && (text instanceof RegExp ? text.test(shownText) : shownText === text);

// True once every expected entry shows at least `loads` times.
export function allShown(entries, loads = 1) {
  return expectedEntries.every((expected) => entries.filter((entry) => matches(expected, entry)).length >= loads);
}

// entries: [class, visible text] of every console entry. Each expected entry shows exactly
// `loads` times, and nothing else shows.
export function checkEntries(assert, entries, loads = 1) {
  for (const expected of expectedEntries) {
    const count = entries.filter((entry) => matches(expected, entry)).length;
    assert.equal(count, loads, `${expected[0]}: expected ${loads} entries, console: ${JSON.stringify(entries, null, 1)}`);
  }
  assert.equal(entries.length, expectedEntries.length * loads, `no other entries: ${JSON.stringify(entries, null, 1)}`);
}

// Runs in the page: the console's entries, and the tags of every element inside it (text
// from outside never becomes markup; explanations are spans, line breaks are br).
export function readConsole() {
  const logs = document.getElementById('console-logs');
  return {
    // Entries of earlier loads are dimmed; what they say is the same.
    entries: [...logs.querySelectorAll('.log-item')].map((item) => [item.className.replace(' earlier-run', ''), item.innerText]),
    tags: [...new Set([...logs.querySelectorAll('*')].map((element) => element.tagName.toLowerCase()))].sort(),
    explanations: [...logs.querySelectorAll('.log-explain')].map((element) => element.textContent),
    rows: [...logs.children].map((item) => [item.classList.contains('log-run') ? item.textContent : 'entry', item.classList.contains('earlier-run')]),
  };
}

// rows (from readConsole) after `loads` loads of the preview: each load starts with its run
// line and holds its entries after it; every load but the last is dimmed.
export function checkRuns(assert, rows, loads) {
  const expected = [];
  for (let load = 0; load < loads; load += 1) {
    const dimmed = load < loads - 1;
    expected.push(['run', dimmed], ...expectedEntries.map(() => ['entry', dimmed]));
  }
  const shape = rows.map(([kind, dimmed]) => [kind === 'entry' ? kind : 'run', dimmed]);
  assert.deepEqual(shape, expected, `runs: ${JSON.stringify(rows)}`);
  const runLine = new RegExp(`^${escape(messages.consoleRunStarted('TIME')).replace('TIME', '\\d\\d:\\d\\d:\\d\\d')}$`);
  for (const [kind] of rows) if (kind !== 'entry') assert.match(kind, runLine);
}
