// The projects kept in the app's own storage (the browser's origin-private file system), for
// browsers without a folder chooser. Each project is a folder of its own under one folder of
// the storage, named by an id that never changes:
//
//   tolami-projects/<id>/project.json   { name, createdAt, updatedAt }: its card
//   tolami-projects/<id>/files/…        the project's files, as a folder on a disk holds them
//
// The name is the pupil's (numbered when taken, base/kept-projects.js); the id keys the
// project's drafts, backups and history, so a project made later under a deleted one's name
// never meets its data. Every file is written whole (whole-file-writes.js).

import { freeProjectName, parseProjectRecord, sortKeptProjects } from '../base/kept-projects.js';
import { writeWholeFile } from './whole-file-writes.js';

const topFolderName = 'tolami-projects';
const recordFileName = 'project.json';
const filesFolderName = 'files';
const probeFileName = '.probe';

let topFolder = null;

// Promise of the folder of kept projects, or of null where the storage keeps no files (no
// such storage, a private window that refuses it, an engine whose writes fail). Asked once
// per page, by writing and removing a small file, when a project is to be kept.
function keptProjectsFolder() {
  topFolder ??= openTopFolder().catch((error) => {
    console.warn('앱 저장 공간을 쓸 수 없습니다.', error);
    return null;
  });
  return topFolder;
}

async function openTopFolder() {
  if (typeof navigator.storage?.getDirectory !== 'function') return null;
  const root = await navigator.storage.getDirectory();
  const folder = await root.getDirectoryHandle(topFolderName, { create: true });
  await writeWholeFile(await folder.getFileHandle(probeFileName, { create: true }), 'ok');
  await folder.removeEntry(probeFileName);
  return folder;
}

// The folder of kept projects for reading: null while nothing was ever kept here (nothing is
// made or written to find that out).
async function existingTopFolder() {
  if (topFolder) return topFolder;
  try {
    return await (await navigator.storage.getDirectory()).getDirectoryHandle(topFolderName);
  } catch {
    return null;
  }
}

// Whether projects can be kept in the app's storage here.
export async function canKeepProjects() {
  return (await keptProjectsFolder()) !== null;
}

const recordReadAttempts = 4;

// The record, or null when the folder has none. A record being replaced this moment (the
// last-worked time after a save) may be missing, empty or cut short for a reader (WebKit
// writes it in place): it is read again a few times before the folder counts as having none.
async function readRecord(projectFolder) {
  for (let attempt = 0; ; attempt += 1) {
    try {
      const file = await (await projectFolder.getFileHandle(recordFileName)).getFile();
      const record = parseProjectRecord(await file.text());
      if (record) return record;
    } catch {
      // not there, or not readable this moment
    }
    if (attempt === recordReadAttempts - 1) return null;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}


async function writeRecord(projectFolder, record) {
  await writeWholeFile(await projectFolder.getFileHandle(recordFileName, { create: true }), JSON.stringify(record));
}

// [{ id, name, createdAt, updatedAt }], newest work first. A folder without a readable
// record (a project another tab is making this moment) has no card.
export async function listKeptProjects() {
  const folder = await existingTopFolder();
  if (!folder) return [];
  const projects = [];
  for await (const [id, entry] of folder.entries()) {
    if (entry.kind !== 'directory') continue;
    const record = await readRecord(entry);
    if (record) projects.push({ id, ...record });
  }
  return sortKeptProjects(projects);
}

function newId() {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return [...crypto.getRandomValues(new Uint8Array(16))].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// A new, empty project named after `name`, numbered when a kept project has that name
// -> { id, name, files } (files: the folder of its files).
export async function makeKeptProject(name) {
  const folder = await keptProjectsFolder();
  if (!folder) throw new DOMException('the app storage keeps no files here', 'NotAllowedError');
  const free = freeProjectName(name, (await listKeptProjects()).map((project) => project.name));
  const id = newId();
  const projectFolder = await folder.getDirectoryHandle(id, { create: true });
  const files = await projectFolder.getDirectoryHandle(filesFolderName, { create: true });
  const now = Date.now();
  await writeRecord(projectFolder, { name: free, createdAt: now, updatedAt: now });
  return { id, name: free, files };
}

// The kept project `id` -> { id, name, files }, or null when it is gone.
export async function findKeptProject(id) {
  const folder = await existingTopFolder();
  if (!folder) return null;
  try {
    const projectFolder = await folder.getDirectoryHandle(id);
    const record = await readRecord(projectFolder);
    if (!record) return null;
    return { id, name: record.name, files: await projectFolder.getDirectoryHandle(filesFolderName, { create: true }) };
  } catch (error) {
    if (error?.name === 'NotFoundError' || error?.name === 'TypeMismatchError') return null;
    throw error;
  }
}

// The project was worked on now (opened, saved): its card comes first.
export async function touchKeptProject(id) {
  const folder = await existingTopFolder();
  if (!folder) return;
  const projectFolder = await folder.getDirectoryHandle(id);
  const record = await readRecord(projectFolder);
  if (record) await writeRecord(projectFolder, { ...record, updatedAt: Date.now() });
}

// Removes the project and all its files from the app's storage.
export async function deleteKeptProject(id) {
  const folder = await existingTopFolder();
  if (folder) await folder.removeEntry(id, { recursive: true });
}

// { usage, quota } of the site's storage, or null where the browser does not say.
export async function storageEstimate() {
  try {
    return (await navigator.storage?.estimate?.()) ?? null;
  } catch {
    return null;
  }
}
