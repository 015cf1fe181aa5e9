// The workspace state: the page's only shared mutable state. Every module reads and writes
// the open project through this one object; nothing else holds project data between calls.

export const state = {
  // "singleFile" before any project is opened, "folder" for a browser directory handle (the
  // browser road), "nativeFolder" for a folder the host reaches by path (the desktop road),
  // "uploadedFolder" for a folder's files uploaded where there is no folder chooser and the
  // app's storage keeps none, "appStorage" for a project kept in the app's own storage.
  projectMode: 'singleFile',
  folderHandle: null,
  // The id of the open browser folder's recent-project record, which tells it apart from
  // other folders of its name ("folder" mode).
  folderRecordId: '',
  nativeFolderPath: '',
  // A folder uploaded where the browser has no folder chooser ("uploadedFolder" mode):
  // { name, files: [{ path, file }], contents: Map once read }.
  uploadedFolder: null,
  // The open project kept in the app's storage ("appStorage" mode): { id, name }; its
  // files' folder is folderHandle.
  keptProject: null,
  // Relative path -> text, or a Blob for images, sounds, videos and fonts. Insertion
  // order matters: a folder without index.html opens on its first path.
  projectFiles: new Map(),
  currentFile: null,
  // Folders the pupil made in the open project ("images", "art/cats") that hold no file yet:
  // the file list shows them, since a listing names files only. A folder leaves the set once
  // a file is in it.
  newFolders: new Set(),
  editingEnabled: false,
  // Paths whose text in projectFiles holds edits not yet written to the folder.
  unsavedFiles: new Set(),
  // Set while any file holds unsaved edits, so the Save button, the badge and the leave
  // warning stay true after another file is saved. Clearing it forgets every mark (locking,
  // opening a project); setting it marks the current file.
  get hasUnsavedChanges() {
    return this.unsavedFiles.size > 0;
  },
  set hasUnsavedChanges(value) {
    if (!value) this.unsavedFiles.clear();
    else if (this.currentFile) this.unsavedFiles.add(this.currentFile);
  },
  previewEnabled: true,
  // Fixed when the script is evaluated.
  directoryPickerAvailable:
    typeof globalThis.window !== 'undefined' && typeof window.showDirectoryPicker === 'function',
};

// Files created in an empty folder and by the desktop launcher, in creation order.
export const starterFiles = [{ name: 'index.html', content: '' }];

// Starter contents that the file-creation confirmation consults.
export const starterContents = new Map([
  ['index.html', ''],
  ['style.css', ''],
  ['script.js', ''],
]);
