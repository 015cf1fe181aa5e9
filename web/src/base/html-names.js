// The names HTML, SVG and MathML have, from the maintained lists of the standards
// (html-tag-names, svg-tag-names, mathml-tag-names, html-element-attributes): which element
// names exist, and which attributes an HTML element has. Pure.
import { htmlTagNames } from 'html-tag-names';
import { svgTagNames } from 'svg-tag-names';
import { mathmlTagNames } from 'mathml-tag-names';
import { htmlElementAttributes } from 'html-element-attributes';

export const htmlElementNames = new Set(htmlTagNames);
// SVG writes some names in camel case (foreignObject); a page's names are read in lower case.
const foreignElementNames = new Set([...svgTagNames, ...mathmlTagNames].map((name) => name.toLowerCase()));

// A name an element may have: HTML's, SVG's, MathML's, or one the page defines itself (a
// custom element has a "-" in its name).
export function isKnownElement(name) {
  return name.includes('-') || htmlElementNames.has(name) || foreignElementNames.has(name);
}

const globalAttributes = htmlElementAttributes['*'];

// -> the attributes the HTML element `name` has (its own and the global ones), or null for an
// element that is not HTML's.
export function elementAttributes(name) {
  if (!htmlElementNames.has(name)) return null;
  return [...(htmlElementAttributes[name] ?? []), ...globalAttributes];
}

// Whether the list describes the element's own attributes: it leaves out those of elements
// that have only the global ones (span) and those of some obsolete ones (marquee), so for an
// element it does not describe only a name close to a global one is told.
export function describesAttributesOf(name) {
  return Object.hasOwn(htmlElementAttributes, name);
}

// Attributes every element may carry besides the listed ones: the page's own data (data-*),
// accessibility (aria-*, role), event handlers (on…), XML's namespaces, and the RDFa
// attributes of linked data (a page's <meta property="og:title">).
const rdfaAttributes = new Set(['about', 'content', 'datatype', 'inlist', 'prefix', 'property', 'rel', 'resource', 'rev', 'typeof', 'vocab']);

export function isOpenAttribute(name) {
  return /^(?:data-|aria-|on[a-z])/.test(name) || name === 'role' || /^xml(?:ns)?(?::|$)/.test(name) || rdfaAttributes.has(name);
}
