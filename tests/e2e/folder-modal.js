// The home card's way into a project, the same on both roads: the card's "open folder"
// button, then the folder modal's confirm button, which asks for the folder (the browser's
// directory picker, or the host's folder dialog in the window).
//
// Exports
//   clickThroughFolderModal(click)  clicks both buttons in turn with the road's own
//                                 click(selector).

export async function clickThroughFolderModal(click) {
  await click('#btn-open-folder');
  await click('#modal-confirm');
}
