// Starting a new project from something: an example ("예제로 시작하기") or a ZIP file a
// teacher handed out ("ZIP 파일 열기", or a ZIP dropped on the home view). Either becomes a new
// folder made for it (desktop: inside a folder chosen in the host's dialog; browser: inside a
// folder chosen with the folder chooser; without one, a project kept in the app's storage,
// or where that keeps nothing, the files in memory as an uploaded folder's are), written and
// opened on index.html. Nothing already there is replaced: the new folder (or kept project)
// is numbered when its name is taken.

import { state } from '../base/state.js';
import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { starterProjects } from '../base/starter-projects.js';
import { refusedEntriesText } from '../base/zip-entries.js';
import { readZipProject } from '../base/zip-project.js';
import { contentTypeFor } from '../base/content-types.js';
import { newProjectFailureReason } from '../base/save-failures.js';
import { isDesktopHost, pickNewProjectFolder } from '../services/host.js';
import { writeNewProjectFile } from '../services/project-folder.js';
import { makeBrowserProjectFolder } from '../services/new-project-folder.js';
import { canKeepProjects, makeKeptProject } from '../services/app-storage.js';
import { closeExampleGallery } from '../panels/example-gallery.js';
import { openNewProject, preloadEditorWhileChoosing } from './opening.js';
import { zipLibrary } from './zip-export.js';

const encoder = new TextEncoder();

function lastPart(path) {
  return path.slice(path.lastIndexOf('/') + 1);
}

// Where the new project goes, asked of the pupil: -> a place for openNewProject, or null
// when the pupil cancelled.
async function chooseNewProjectPlace(name, files) {
  if (isDesktopHost()) {
    const made = await preloadEditorWhileChoosing(pickNewProjectFolder(messages.newProjectDialogTitle(name), name));
    return made && { road: 'desktop', path: made.path };
  }
  if (state.directoryPickerAvailable) {
    let parent;
    try {
      parent = await preloadEditorWhileChoosing(window.showDirectoryPicker({ mode: 'readwrite' }));
    } catch (error) {
      if (error?.name === 'AbortError') return null;
      throw error;
    }
    return { road: 'browser', handle: await makeBrowserProjectFolder(parent, name) };
  }
  // No folder chooser: the project is kept in the app's storage; where that keeps nothing,
  // the files are held in memory, as an uploaded folder's are.
  if (await canKeepProjects()) return { road: 'app', project: await makeKeptProject(name) };
  const uploaded = {
    name,
    files: files.map(({ path, bytes }) => ({
      path,
      file: new File([bytes], lastPart(path), { type: contentTypeFor(path) }),
    })),
  };
  return { road: 'uploaded', uploaded };
}

// Makes the project `name` of `files` ([{ path, bytes }], index.html among them as a rule)
// and opens it. Failures are said in one alert.
async function createProject(name, files) {
  let place = null;
  try {
    place = await chooseNewProjectPlace(name, files);
    if (!place) return;
    await openNewProject(place, async () => {
      if (place.road === 'uploaded') return;
      for (const { path, bytes } of files) {
        await writeNewProjectFile(path, new Blob([bytes], { type: contentTypeFor(path) }));
      }
    });
  } catch (error) {
    console.error('새 프로젝트 만들기 실패:', error);
    alert(messages.newProjectFailed(newProjectFailureReason(error, place?.road === 'app')));
  }
}

// A card of the example gallery: the example's files in a new folder named after it.
export async function startFromExample(id) {
  const example = starterProjects.find((project) => project.id === id);
  if (!example) return;
  closeExampleGallery();
  const files = example.files.map(([path, text]) => ({ path, bytes: encoder.encode(text) }));
  await createProject(messages.examples[id].title, files);
}

// "ZIP 파일 열기": the file chooser for one ZIP file.
export function chooseZipToOpen() {
  const input = dom.zipFileInput;
  input.value = '';
  input.click();
}

export async function openChosenZip() {
  const file = dom.zipFileInput.files?.[0];
  dom.zipFileInput.value = '';
  if (file) await openZipFile(file);
}

// A ZIP file (a File) opened as a new project: refused as a whole with one message, or
// unpacked, with the entries left out said in one alert before the pupil chooses where it
// goes.
export async function openZipFile(file) {
  const JSZip = await zipLibrary();
  if (!JSZip) {
    alert(messages.zipLibraryMissing);
    return;
  }
  const project = await readZipProject(JSZip, await file.arrayBuffer(), file.name);
  if (project.refusal) {
    alert(project.refusal);
    return;
  }
  if (project.files.length === 0) {
    alert(messages.zipNothingToOpen);
    return;
  }
  if (project.refused.length > 0) alert(refusedEntriesText(project.refused, project.files.length));
  await createProject(project.name, project.files);
}

// Whether a dropped file is a ZIP file, by its name or its type.
export function isZipFile(file) {
  return /\.zip$/i.test(file.name) || file.type === 'application/zip' || file.type === 'application/x-zip-compressed';
}
