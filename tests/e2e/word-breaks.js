// Words the page draws across two lines: every visible text of the page (the editor, the
// console's entries and the file names left out) split at white space, each word measured
// with a range; a word whose boxes lie on more than one line was broken inside. Runs in the
// page (pass its source to the road's evaluate) -> ["word (in: the element's text)", ...].

export function brokenWords() {
  const skipped = '.monaco-editor, #console-logs, .file-name, script, style, [aria-hidden="true"]';
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const broken = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!element || element.closest(skipped) || element.getClientRects().length === 0) continue;
    if (getComputedStyle(element).visibility === 'hidden') continue;
    for (const match of node.data.matchAll(/\S+/g)) {
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      const tops = [...range.getClientRects()].filter((box) => box.width > 0).map((box) => box.top);
      if (tops.length > 1 && Math.max(...tops) - Math.min(...tops) > 4) broken.push(`${match[0]} (in: ${element.textContent.trim().slice(0, 40)})`);
    }
  }
  return broken;
}
