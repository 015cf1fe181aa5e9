// Memory of a process and everything it started (WebKit's network and web processes), read
// from /proc. Shared by the benchmarks that measure the window.
import { readFileSync } from 'node:fs';

// The process and its descendants, parents first.
function descendants(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) {
    try {
      for (const task of readFileSync(`/proc/${all[i]}/task/${all[i]}/children`, 'utf8').trim().split(/\s+/)) {
        if (task) all.push(Number(task));
      }
    } catch {
      // gone
    }
  }
  return all;
}

// PSS in MB of the whole tree (`total`) and of each member by its command name (`parts`).
export function treePss(pid) {
  const parts = {};
  let total = 0;
  for (const member of descendants(pid)) {
    try {
      const kb = Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${member}/smaps_rollup`, 'utf8'))[1]);
      const name = readFileSync(`/proc/${member}/comm`, 'utf8').trim();
      parts[name] = (parts[name] ?? 0) + kb / 1024;
      total += kb / 1024;
    } catch {
      // gone
    }
  }
  return { total, parts };
}
