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
// name the pattern caught (if any), the line the engine reported and the whole message.
const kinds = [
  [new RegExp(`ReferenceError: ${NAME} is not defined`), messages.explainUnknownName],
  [new RegExp(`Can't find variable: ${NAME}`), messages.explainUnknownName],
  // JavaScriptCore says "undefined is not a function" for a for…of over a number: no name to
  // give, and Chromium's "number 5 is not a function" names a value, not a name.
  [new RegExp(`TypeError: (?!undefined )${NAME} is not a function`), messages.explainNotAFunction],
  // getElementById / querySelector found nothing and gave null.
  [/Cannot (?:read|set) properties of null|null is not an object/, () => messages.explainMissingElement],
  [/Cannot access '([^']+)' before initialization/, messages.explainUsedBeforeMade],
  [/Cannot access uninitialized variable/, () => messages.explainUsedBeforeMade(null)],
  [/Identifier '([^']+)' has already been declared/, messages.explainMadeTwice],
  [/Cannot declare a (?:let|const|class) variable twice: '([^']+)'/, messages.explainMadeTwice],
  [/Assignment to constant variable|Attempted to assign to readonly property/, () => messages.explainConstAssigned],
  [/Maximum call stack size exceeded/, () => messages.explainEndlessCalls],
  [/SyntaxError/, (name, line, message) => (isParseError(message) ? messages.explainSyntax(line) : null)],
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
  for (const [pattern, explain] of kinds) {
    const match = text.match(pattern);
    if (match) return explain(match[1] ?? null, lineNumber || null, text);
  }
  return null;
}
