// The mistakes the console and the editor show for a file of the project: a page's HTML
// mistakes (html-checks.js) with the CSS of its <style> elements and style="" attributes,
// and a style sheet's CSS mistakes (css-checks.js). Every finding is
// { kind, line, column, endLine, endColumn, message }, 1-based, in the order of its place.
import { pageExtension } from './content-types.js';
import { checkCss, checkDeclarations } from './css-checks.js';
import { checkHtml, positionsOf } from './html-checks.js';
import { tokenizeHtml } from './html-scanner.js';

// Whether the file's kind is checked at all.
export function isCheckedFile(path) {
  return ['html', 'htm', 'css'].includes(pageExtension(path));
}

// CSS findings of a page, with offsets into the page: its style sheets and style attributes.
function cssInPage(html) {
  const found = [];
  const shifted = (findings, by) => findings.map((finding) => ({ ...finding, start: finding.start + by, end: finding.end + by }));
  for (const token of tokenizeHtml(html)) {
    if (token.type === 'rawText' && token.element === 'style') {
      found.push(...shifted(checkCss(html.slice(token.start, token.end)), token.start));
    } else if (token.type === 'startTag') {
      for (const attribute of token.attributes) {
        // A value that took in markup ('style="color: red>…') is the HTML checks' to tell.
        if (attribute.name === 'style' && attribute.valueStart != null && !/[<>]/.test(attribute.value)) {
          found.push(...shifted(checkDeclarations(attribute.value), attribute.valueStart));
        }
      }
    }
  }
  return found;
}

function located(text, findings) {
  const positionOf = positionsOf(text);
  return findings.map(({ kind, start, end, message }) => {
    const from = positionOf(start);
    const to = positionOf(Math.min(text.length, Math.max(end, start + 1)));
    return { kind, line: from.line, column: from.column, endLine: to.line, endColumn: to.column, message };
  });
}

// -> the findings of the file at `path` with text `text`; `projectPaths` (the file map or a
// set of paths) lets a page's links to missing files be found too.
export function checkProjectFile(path, text, projectPaths = null) {
  const extension = pageExtension(path);
  if (extension === 'css') return located(text, checkCss(text));
  if (extension !== 'html' && extension !== 'htm') return [];
  const findings = [...checkHtml(text, { path, projectPaths }), ...located(text, cssInPage(text))];
  return findings.sort((a, b) => a.line - b.line || a.column - b.column);
}
