// One plain Korean line for the engine errors pupils meet most, shown under the error in the
// console. Both engines are read: Chromium (V8) says "Uncaught ReferenceError: x is not
// defined", the desktop window (JavaScriptCore) "ReferenceError: Can't find variable: x".
// web/tests/error-explanations.test.js keeps the messages captured from each engine.
// An error of any other kind gets no line: a wrong hint misleads more than none.
import { messages } from './messages.js';

// A name as the engines quote it: up to the next space (member chains such as
// "document.getElementByid" included).
const NAME = '(\\S+)';

// Tried in order; the first whose pattern matches explains the error. `explain` gets the
// match and the line the engine reported.
const kinds = [
  { pattern: new RegExp(`ReferenceError: ${NAME} is not defined`), explain: ([, name]) => messages.explainUnknownName(name) },
  { pattern: new RegExp(`Can't find variable: ${NAME}`), explain: ([, name]) => messages.explainUnknownName(name) },
  // JavaScriptCore says "undefined is not a function" for a for…of over a number: no name to
  // give, and Chromium's "number 5 is not a function" names a value, not a name.
  { pattern: new RegExp(`TypeError: (?!undefined )${NAME} is not a function`), explain: ([, name]) => messages.explainNotAFunction(name) },
  // getElementById / querySelector found nothing and gave null.
  { pattern: /Cannot (?:read|set) properties of null|null is not an object/, explain: () => messages.explainMissingElement },
  { pattern: /Cannot access '([^']+)' before initialization/, explain: ([, name]) => messages.explainUsedBeforeMade(name) },
  { pattern: /Cannot access uninitialized variable/, explain: () => messages.explainUsedBeforeMade(null) },
  { pattern: /Identifier '([^']+)' has already been declared/, explain: ([, name]) => messages.explainMadeTwice(name) },
  { pattern: /Cannot declare a (?:let|const|class) variable twice: '([^']+)'/, explain: ([, name]) => messages.explainMadeTwice(name) },
  { pattern: /Assignment to constant variable|Attempted to assign to readonly property/, explain: () => messages.explainConstAssigned },
  { pattern: /Maximum call stack size exceeded/, explain: () => messages.explainEndlessCalls },
  { pattern: /SyntaxError/, explain: (match, line, message) => (isParseError(message) ? messages.explainSyntax(line) : null) },
];

// SyntaxError also names failures that are not the pupil's brackets: text handed to
// JSON.parse, a CSS selector given to querySelector, a module's imports and exports.
const notParseErrors = /JSON|selector|Failed to execute|import|export|module/i;

function isParseError(message) {
  return !notParseErrors.test(message);
}

// -> the explanation line ("💡 …") for an error message, or null when it is of no known kind.
export function explainError(message, lineNumber) {
  const text = String(message ?? '');
  for (const kind of kinds) {
    const match = text.match(kind.pattern);
    if (match) return kind.explain(match, lineNumber || null, text);
  }
  return null;
}
