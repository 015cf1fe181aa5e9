// One plain Korean line for the engine errors pupils meet most, shown under the error in the
// console. Both engines are read: Chromium (V8) says "Uncaught ReferenceError: x is not
// defined", the desktop window (JavaScriptCore) "ReferenceError: Can't find variable: x".
// web/tests/error-explanations.test.js keeps the messages captured from each engine.
// An error of any other kind gets no line: a wrong hint misleads more than none.
import { messages } from './messages.js';
import { closestName, commonGlobals, lookedUpId } from './did-you-mean.js';

// A name as the engines quote it: up to the next space (member chains such as
// "document.getElementByid" included).
const NAME = '(\\S+)';

// Tried in order; the first whose pattern matches explains the error. `explain` gets the
// name the pattern caught (if any), the line the engine reported and the whole message.
// The last argument, `hints`, holds what the project offers for a "did you mean": see
// explainError.
const kinds = [
  [new RegExp(`ReferenceError: ${NAME} is not defined`), explainUnknownName],
  [new RegExp(`Can't find variable: ${NAME}`), explainUnknownName],
  // JavaScriptCore says "undefined is not a function" for a for…of over a number: no name to
  // give, and Chromium's "number 5 is not a function" names a value, not a name.
  [new RegExp(`TypeError: (?!undefined )${NAME} is not a function`), explainNotAFunction],
  // getElementById / querySelector found nothing and gave null.
  [/Cannot (?:read|set) properties of null|null is not an object/, explainMissingElement],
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

const suggestion = (close) => (close ? messages.didYouMean(close.name, close.caseOnly) : '');

function explainUnknownName(name, line, text, { names = [] }) {
  return messages.explainUnknownName(name) + suggestion(closestName(name, [...names, ...commonGlobals]));
}

// A method ("document.getElementByid") is looked for among the methods of the objects pupils
// use; a plain name among the project's names and the common globals.
function explainNotAFunction(name, line, text, { names = [], methods = [] }) {
  const dot = name.lastIndexOf('.');
  const close = dot === -1 ? closestName(name, [...names, ...commonGlobals]) : closestName(name.slice(dot + 1), methods);
  return messages.explainNotAFunction(name) + suggestion(close);
}

// When the line that failed looks an id up and the HTML has no such id: the closest id, or
// the ids there are (a few).
function explainMissingElement(name, line, text, { ids = [], sourceLine = '' }) {
  const id = lookedUpId(sourceLine);
  if (id === null || ids.includes(id)) return messages.explainMissingElement;
  const close = closestName(id, ids);
  if (close) return messages.explainNoSuchId(id) + suggestion(close);
  return messages.explainNoSuchId(id) + (ids.length > 0 ? messages.existingIds(ids.slice(0, 5)) : '');
}

// -> the explanation line ("💡 …") for an error message, or null when it is of no known kind.
// hints (all optional): names the project's scripts make, ids its HTML has, methods of the
// objects pupils use, and the text of the line that failed.
export function explainError(message, lineNumber, hints = {}) {
  const text = String(message ?? '');
  for (const [pattern, explain] of kinds) {
    const match = text.match(pattern);
    if (match) return explain(match[1] ?? null, lineNumber || null, text, hints);
  }
  return null;
}
