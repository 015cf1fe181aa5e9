// The mistakes found in a project file (base/project-checks.js), kept per file while its text
// and the project's paths stay the same. The editor asks after typing stops and the console
// at the preview's load, which follows the same pause: one check serves both.
import { state } from '../base/state.js';
import { checkProjectFile } from '../base/project-checks.js';

const kept = new Map();

export function fileFindings(path, text) {
  for (const known of kept.keys()) if (!state.projectFiles.has(known)) kept.delete(known);
  const pathList = [...state.projectFiles.keys()].join('\n');
  const known = kept.get(path);
  if (known && known.text === text && known.pathList === pathList) return known.findings;
  const findings = checkProjectFile(path, text, state.projectFiles);
  kept.set(path, { text, pathList, findings });
  return findings;
}
