// The mistakes found in a project file (base/project-checks.js), kept per file while its text
// and the project's paths stay the same. The editor asks after typing stops and the console
// at the preview's load, which follows the same pause: one check serves both.
import { state } from '../base/state.js';
import { checkProjectFile } from '../base/project-checks.js';

const kept = new Map();

// The project's paths as one text, to tell whether they changed since a file was checked.
// Worked out once per task: the console asks for every file of the project in one go, and
// with ten thousand files the paths would otherwise be joined ten thousand times.
let pathsKey = null;
let keptPathsKey = null;

function currentPathsKey() {
  if (pathsKey === null) {
    pathsKey = [...state.projectFiles.keys()].join('\n');
    queueMicrotask(() => {
      pathsKey = null;
    });
  }
  return pathsKey;
}

export function fileFindings(path, text) {
  const pathList = currentPathsKey();
  if (pathList !== keptPathsKey) {
    for (const known of kept.keys()) if (!state.projectFiles.has(known)) kept.delete(known);
    keptPathsKey = pathList;
  }
  const known = kept.get(path);
  if (known && known.text === text && known.pathList === pathList) return known.findings;
  const findings = checkProjectFile(path, text, state.projectFiles);
  kept.set(path, { text, pathList, findings });
  return findings;
}
