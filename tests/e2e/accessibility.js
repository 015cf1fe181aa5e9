// axe-core in either engine, with the WCAG 2.1 A and AA rules only, and the keys both roads
// press.
//
// Exports
//   wcagTags                      the axe tags run: wcag2a, wcag2aa, wcag21a, wcag21aa.
//   axeViolations(evaluate, include?)
//                                 injects axe-core into the page (once) and runs it over the
//                                 document, or only over the elements matching the selector
//                                 `include` -> [{ id, nodes: [{ target, summary }] }].
//                                 evaluate(fn, arg) runs fn(arg) in the page and resolves to
//                                 its result: (fn, arg) => page.evaluate(fn, arg) in Chromium,
//                                 (fn, arg) => pageEval(session, fn, arg) in the window. The
//                                 preview frame is left out: it shows the pupil's own page.
//   describeViolations(list)      one line per rule and element, for an assertion's message.
//   violationCounts(list)         { ruleId: number of elements }.
//   keys                          WebDriver's codes of the keys the window's tests press.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export const wcagTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// Runs in the page. axe's own script defines window.axe when it runs at the top level.
function runAxeInPage({ source, tags, include }) {
  if (!window.axe) new Function(source).call(window);
  const context = { exclude: [['#preview-frame']] };
  if (include) context.include = [[include]];
  return window.axe
    .run(
      context,
      { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'], iframes: false },
    )
    .then((results) =>
      results.violations.map((violation) => ({
        id: violation.id,
        nodes: violation.nodes.map((node) => ({
          target: node.target.join(' '),
          summary: node.failureSummary,
        })),
      })),
    );
}

export function axeViolations(evaluate, include = null) {
  return evaluate(runAxeInPage, { source: axeSource, tags: wcagTags, include });
}

export function describeViolations(violations) {
  return violations
    .flatMap(({ id, nodes }) => nodes.map(({ target, summary }) => `${id} at ${target}: ${summary}`))
    .join('\n');
}

export function violationCounts(violations) {
  return Object.fromEntries(violations.map(({ id, nodes }) => [id, nodes.length]));
}

export const keys = {
  tab: '\uE004',
  enter: '\uE007',
  shift: '\uE008',
  control: '\uE009',
  escape: '\uE00C',
  space: '\uE00D',
  end: '\uE010',
  left: '\uE012',
  up: '\uE013',
  right: '\uE014',
  down: '\uE015',
};
