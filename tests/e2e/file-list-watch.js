// Runs in the page on either road (page.evaluate or pageEval): records every text the file
// list's loading line shows, in turn, in window.loadingLines.
export function watchLoadingLines() {
  window.loadingLines = [];
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        const line = node.nodeType === Node.TEXT_NODE ? node.parentElement : node;
        if (line?.classList?.contains('file-tree-loading')) window.loadingLines.push(node.textContent);
      }
    }
  }).observe(document.getElementById('file-list'), { childList: true, subtree: true });
}
