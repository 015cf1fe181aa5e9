// Memory of a process and everything it started (WebKit's network and web processes), read
// from /proc. Shared by the benchmarks that measure the window.
import { readFileSync } from 'node:fs';

import { processTree } from '../../tests/e2e/desktop-harness.js';

// PSS in MB of the whole tree (`total`) and of each member by its command name (`parts`).
export function treePss(pid) {
  const parts = {};
  let total = 0;
  for (const { pid: member, name } of processTree(pid)) {
    try {
      const kb = Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${member}/smaps_rollup`, 'utf8'))[1]);
      parts[name] = (parts[name] ?? 0) + kb / 1024;
      total += kb / 1024;
    } catch {
      // gone
    }
  }
  return { total, parts };
}
