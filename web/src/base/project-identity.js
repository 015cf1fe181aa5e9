// Which remembered project a folder picked in the browser is. Folders are told apart by
// what they are, not by their name: two folders called "내 게임" are two projects, each
// with its own drafts, backups, history and recent card. A remembered record's `id` is the
// project's identity (its data is kept under "folder:" + id).
//
// The first folder of a name keeps the name itself as its id: records written before
// folders were told apart were keyed by the name, so the folder such a record belongs to
// keeps its data, and data whose record was deleted stays with the next folder of that name.
// A later folder of a taken name gets an id with "/" in it, which no folder name can
// contain, so it can never meet a name-keyed record.

// Whether two directory handles are the same folder; a handle whose folder is gone (or that
// cannot be asked) is no match.
async function isSameFolder(stored, picked) {
  try {
    return await stored.isSameEntry(picked);
  } catch {
    return false;
  }
}

// records: every remembered record ({ id, name, handle, … }, forgotten ones too); handle: the
// folder picked. -> the record it belongs to, or a new one { id, name, handle } (not yet
// stored). A folder's name is part of what it is, so only records of that name are asked.
export async function folderRecordFor(records, handle, newId = () => crypto.randomUUID()) {
  for (const record of records) {
    if (record.name === handle.name && record.handle && (await isSameFolder(record.handle, handle))) return record;
  }
  // A name-keyed record without a handle belongs to no folder that could be asked: the first
  // folder of its name takes it over.
  const nameTaken = records.some((record) => record.id === handle.name && record.handle);
  return { id: nameTaken ? `${handle.name}/${newId()}` : handle.name, name: handle.name, handle };
}

// The key under which a browser folder's drafts, backups and history are kept.
export const folderProjectKey = (id) => `folder:${id}`;
