// The worker of whole-file-writes.js, for browsers without writable streams (Safari before
// 26): writes the bytes into a swap file beside the file, through the synchronous access that
// only a worker has, flushes them, and moves the swap file over the file in one step. Until the
// move the file holds its old bytes; a write cut short leaves only the swap file, which the
// next write of the file starts again. Early versions of that engine answer the access
// handle's calls with promises, so each is awaited.
//
// Message in: { id, path: [folder…, name] from the storage's top, bytes: ArrayBuffer }.
// Message out: { id } once written, or { id, error: { name, message } }.

const swapName = (name) => `.${name}.swap`;

async function writeBytes(fileHandle, bytes) {
  const access = await fileHandle.createSyncAccessHandle();
  try {
    await access.truncate(0);
    let written = 0;
    while (written < bytes.byteLength) {
      written += await access.write(bytes.subarray(written), { at: written });
    }
    await access.flush();
  } finally {
    await access.close();
  }
}

async function writeAt(path, bytes) {
  let folder = await navigator.storage.getDirectory();
  for (const piece of path.slice(0, -1)) folder = await folder.getDirectoryHandle(piece);
  const name = path[path.length - 1];
  const swap = await folder.getFileHandle(swapName(name), { create: true });
  await writeBytes(swap, bytes);
  if (typeof swap.move === 'function') {
    try {
      // The standard's move replaces a file of that name.
      await swap.move(folder, name);
      return;
    } catch (error) {
      if (error?.name !== 'InvalidModificationError') throw error;
    }
  }
  // An engine that neither moves nor replaces: the bytes are written over the file, the
  // swap file keeping them meanwhile.
  await writeBytes(await folder.getFileHandle(name, { create: true }), bytes);
  await folder.removeEntry(swapName(name));
}

self.onmessage = async ({ data }) => {
  try {
    await writeAt(data.path, new Uint8Array(data.bytes));
    self.postMessage({ id: data.id });
  } catch (error) {
    self.postMessage({ id: data.id, error: { name: error?.name ?? 'Error', message: String(error?.message ?? error) } });
  }
};
