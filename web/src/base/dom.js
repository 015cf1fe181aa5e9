// Element lookups by id, in one place. Module scripts run after the document is parsed,
// so every fixed element of index.html exists when this module is evaluated. Elements the
// script creates later (the folder-selection modal, the file list's empty-state button) are
// not listed here.

const byId = (id) => document.getElementById(id);

export const dom = {
  // top level
  helpButton: byId('btn-help-structure'),
  homeView: byId('home-view'),
  workspaceView: byId('workspace-view'),
  helpModal: byId('help-structure-modal'),
  helpEditorKeys: byId('help-editor-keys'),
  versionStatus: byId('version-status'),

  // home view
  openFolderCard: byId('btn-open-folder'),
  launcherPanel: byId('desktop-launcher-panel'),
  desktopPickFolder: byId('btn-native-pick-folder'),
  desktopOpenBrowser: byId('btn-native-open-browser'),
  desktopStopServer: byId('btn-native-stop-server'),
  desktopServerStatus: byId('native-server-status'),
  desktopServerUrl: byId('native-server-url'),
  recentList: byId('recent-list'),

  // workspace header
  backHome: byId('btn-back-home'),
  projectTitle: byId('project-title'),
  toggleSidebar: byId('btn-toggle-sidebar'),
  headerRun: byId('btn-header-run'),
  togglePreview: byId('btn-toggle-preview'),
  syncStatus: byId('sync-status'),
  uploadedFolderNotice: byId('uploaded-folder-notice'),
  folderUploadInput: byId('folder-upload-input'),
  downloadZip: byId('btn-download-zip'),

  // sidebar
  sidebarPanel: byId('sidebar-panel'),
  addIndexFile: byId('btn-add-index-file'),
  addStyleFile: byId('btn-add-style-file'),
  addScriptFile: byId('btn-add-script-file'),
  newFile: byId('btn-new-file'),
  renameFile: byId('btn-rename-file'),
  deleteFile: byId('btn-delete-file'),
  importFiles: byId('btn-import-files'),
  importFileInput: byId('import-file-input'),
  fileList: byId('file-list'),
  backupSlotSelect: byId('backup-slot-select'),
  saveBackup: byId('btn-save-backup'),
  restoreBackup: byId('btn-restore-backup'),
  backupStatus: byId('backup-status'),

  // editor column
  editorPanel: byId('editor-panel'),
  activeTabName: byId('active-tab-name'),
  toggleEdit: byId('btn-toggle-edit'),
  editorUndo: byId('btn-editor-undo'),
  editorRedo: byId('btn-editor-redo'),
  toggleEditorView: byId('btn-toggle-editor-view'),
  saveFile: byId('btn-save-file'),
  editorContainer: byId('editor-container'),
  monacoContainer: byId('monaco-editor-container'),
  imagePreviewContainer: byId('image-preview-container'),

  // right column
  rightPanel: document.querySelector('.workspace-right'),
  previewAddress: byId('preview-address'),
  refreshPreview: byId('btn-refresh-preview'),
  openTab: byId('btn-open-tab'),
  openBrowser: byId('btn-open-browser'),
  serverToggle: byId('server-toggle'),
  previewSection: document.querySelector('.preview-viewport-section'),
  previewSizeControls: document.querySelector('.preview-size-controls'),
  previewPresetMobile: byId('preview-preset-mobile'),
  previewPresetTablet: byId('preview-preset-tablet'),
  previewPresetWeb: byId('preview-preset-web'),
  previewWidthRange: byId('preview-width-range'),
  previewHeightRange: byId('preview-height-range'),
  previewSizeLabel: byId('preview-size-label'),
  previewFrameShell: document.querySelector('.preview-frame-shell'),
  previewFrame: byId('preview-frame'),
  pickElement: byId('btn-pick-element'),
  pickOutline: byId('pick-outline'),
  pickOutlineTag: byId('pick-outline-tag'),
  previewResizeHandle: byId('preview-resize-handle'),
  fairyBox: byId('fairy-box'),
  fairyMessage: byId('fairy-message'),
  copyConsole: byId('btn-copy-console'),
  clearConsole: byId('btn-clear-console'),
  consoleLogs: byId('console-logs'),
  consoleAnnouncer: byId('console-announcer'),
};
