// A script with a pupil's syntax mistake and a misspelled name, for the editor-marker tests of
// both roads (editor-script-marks.test.js): the editor marks the mistake in Korean at its
// place, and no English diagnostic of the editor's own JavaScript service reaches the pupil.
import { messages } from './views.js';

export const scriptProject = {
  'index.html': '<!doctype html>\n<p id="score">0</p>\n<script src="game.js"></script>\n<script>\nlet a = (1;\n</script>',
  'game.js': 'let score = 0;\nif (score > 1 {\n  console.log(scroe);\n}\n',
};

// The marks the editor should show: [file, line, message]. index.html first: the project
// opens on it, and a file chosen before that opening ends would give way to it.
export const expectedMarks = [
  ['index.html', 5, messages.jsChecks.missingBefore(')', ';')],
  ['game.js', 2, messages.jsChecks.missingBefore(')', '{')],
];

// Runs in the page: the marks on the open file's model, once there are some, and whether the
// JavaScript service's own diagnostics are off.
export function editorMarks() {
  const editor = window.monaco?.editor.getEditors()[0];
  const model = editor?.getModel();
  if (!model) return null;
  const marks = window.monaco.editor.getModelMarkers({ resource: model.uri });
  if (marks.length === 0) return null;
  const options = window.monaco.languages.typescript.javascriptDefaults.getDiagnosticsOptions();
  return {
    file: decodeURIComponent(model.uri.path).slice(1),
    marks: marks.map((mark) => [mark.startLineNumber, mark.message]),
    serviceOff: Boolean(options.noSemanticValidation && options.noSyntaxValidation && options.noSuggestionDiagnostics),
  };
}
