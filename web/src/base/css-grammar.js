// What the CSS standard's grammar says a pupil may write, read from css-tree's copy of the
// MDN data (value syntaxes of every property and type, at-rules with their descriptors):
// the at-rule names, the descriptors of an at-rule, the system colours, and which words a
// property's value may hold. Pure, and each property's words are worked out once, when first
// asked for.
import data from 'css-tree/dist/data';
import { parse, walk } from 'css-tree/definition-syntax';

const { types, properties, atrules } = data;

// Every property the grammar knows (some newer or non-standard ones that other lists lack).
export const grammarPropertyNames = Object.keys(properties).filter((name) => !name.startsWith('-'));

// Values any property may have.
export const cssWideKeywords = new Set(data.cssWideKeywords);

// "@media", "@font-face", … and the at-rules that live inside others (@styleset inside
// @font-feature-values, @top-left inside @page), as the grammar names them.
export const atRuleNames = new Set(Object.keys(atrules).map((name) => `@${name}`));
for (const syntax of Object.values(types)) for (const [name] of String(syntax).matchAll(/@[a-z-]+/g)) atRuleNames.add(name);

// At-rules that live only inside others and hold declarations of names the page makes up
// or properties: @styleset, @top-left, …
export function isInnerAtRule(name) {
  const lowered = String(name).toLowerCase();
  return atRuleNames.has(lowered) && !(lowered.slice(1) in atrules);
}

// The descriptors an at-rule's block holds (@font-face: font-family, src, …), or null when
// the grammar lists none.
export function atRuleDescriptors(name) {
  const descriptors = atrules[String(name).replace(/^@/, '').toLowerCase()]?.descriptors;
  return descriptors ? Object.keys(descriptors) : null;
}

// Grammar types under which any word may stand (a name the page makes up, any value).
const freeWordTypes = new Set(['custom-ident', 'ident', 'ident-token', 'declaration-value', 'any-value', 'attr-unit']);

const grammarByProperty = new Map();

// -> what the grammar lets the top of the value of `property` hold (outside functions):
// { words, free, numbers, lengths } — `words` its keywords in lower case, `free` whether
// words of the page's own may stand there too (animation names, font families, grid line
// names, …), `numbers` whether a bare number may, `lengths` whether a length may; null for a
// property the grammar does not know.
export function propertyGrammar(property) {
  const name = String(property).toLowerCase();
  if (!grammarByProperty.has(name)) grammarByProperty.set(name, name in properties ? readGrammar(properties[name]) : null);
  return grammarByProperty.get(name);
}

// Types a bare number matches.
const numberTypes = new Set(['number', 'integer', 'zero', 'number-token']);

function readGrammar(syntax) {
  const grammar = { words: new Set(), free: false, numbers: false, lengths: false };
  const seen = new Set();
  const pending = [syntax];
  while (pending.length > 0) {
    let tree;
    try {
      tree = parse(pending.pop());
    } catch {
      return null;
    }
    // Words inside a function ("url( … )", "rgb( … )") never stand at the value's top, where
    // the checks read them: the walk passes over them.
    let depth = 0;
    walk(tree, {
      enter(node) {
        if (node.type === 'Function' || (node.type === 'Token' && node.value === '(')) depth += 1;
        else if (node.type === 'Token' && node.value === ')') depth -= 1;
        else if (depth > 0) return;
        else if (node.type === 'Keyword') grammar.words.add(node.name.toLowerCase());
        else if (node.type === 'Type' || node.type === 'Property') {
          const key = `${node.type}:${node.name}`;
          if (seen.has(key)) return;
          seen.add(key);
          const inner = node.type === 'Type' ? types[node.name] : properties[node.name];
          if (inner !== undefined) pending.push(inner);
          else if (node.type === 'Property' || freeWordTypes.has(node.name)) grammar.free = true;
          else if (numberTypes.has(node.name)) grammar.numbers = true;
          else if (node.name === 'length') grammar.lengths = true;
        }
      },
    });
  }
  return grammar;
}
