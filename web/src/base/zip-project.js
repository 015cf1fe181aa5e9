// A ZIP file read into the files of a new project, with the ZIP library handed in (the page's
// window.JSZip, or the package under node): names decoded (UTF-8, or CP949 without the UTF-8
// flag), the entries planned by zip-entries.js, and every file unpacked a piece at a time, so
// that an entry that unpacks to more than it declared is stopped as a bomb before it fills
// the memory.

import { messages } from './messages.js';
import { decodeZipName, planZipEntries, zipLimits, zipProjectName } from './zip-entries.js';

// The sizes an entry declares. The library keeps them on the entry's compressed data only.
function declaredSizes(file) {
  const data = file._data ?? {};
  return {
    size: Number(data.uncompressedSize ?? 0),
    compressedSize: Number(data.compressedSize ?? 0),
    crc: Number(data.crc32 ?? 0) >>> 0,
  };
}

class ZipBomb extends Error {}

// CRC-32 (the ZIP format's, polynomial 0xEDB88320) of the bytes.
const crcTable = Array.from({ length: 256 }, (_, index) => {
  let value = index;
  for (let bit = 0; bit < 8; bit += 1) value = value & 1 ? 0xedb88320 ^ (value >>> 1) : value >>> 1;
  return value >>> 0;
});

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// The entry's bytes, unpacked a piece at a time: more than `allowed` bytes stop it.
function unpack(file, allowed) {
  return new Promise((resolve, reject) => {
    const pieces = [];
    let length = 0;
    const stream = file.internalStream('uint8array');
    stream
      .on('data', (piece) => {
        length += piece.length;
        if (length > allowed) {
          stream.pause();
          reject(new ZipBomb());
          return;
        }
        pieces.push(piece);
      })
      .on('error', reject)
      .on('end', () => {
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const piece of pieces) {
          bytes.set(piece, at);
          at += piece.length;
        }
        resolve(bytes);
      })
      .resume();
  });
}

// -> { refusal } (a Korean text: the archive is refused as a whole) or
// { name, files: [{ path, bytes }], refused: [{ name, reason }] }: `name` is the new
// project folder's (the top folder's, else the ZIP file's own name).
export async function readZipProject(JSZip, data, fileName, limits = zipLimits) {
  let zip;
  try {
    // The library's own CRC check would unpack every entry whole while loading, before any
    // limit is checked: each entry's check is made here, as it is unpacked.
    zip = await JSZip.loadAsync(data, { decodeFileName: decodeZipName });
  } catch {
    return { refusal: messages.zipNotReadable };
  }
  const objects = Object.values(zip.files);
  // The library resolves "../" in the names it keys files by; the rules judge the name as
  // the archive wrote it.
  const entries = objects.map((file) => ({
    name: file.unsafeOriginalName ?? file.name,
    dir: file.dir,
    ...declaredSizes(file),
    file,
  }));
  const plan = planZipEntries(entries, limits);
  if (plan.refusal) return { refusal: plan.refusal };
  const files = [];
  let total = 0;
  try {
    for (const { path, entry } of plan.files) {
      // An entry may not unpack to more than it declared, nor the whole to more than allowed.
      const bytes = await unpack(entry.file, Math.min(entry.size, limits.totalBytes - total));
      if (bytes.length !== entry.size || crc32(bytes) !== entry.crc) return { refusal: messages.zipNotReadable };
      total += bytes.length;
      files.push({ path, bytes });
    }
  } catch (error) {
    if (error instanceof ZipBomb) return { refusal: messages.zipLooksLikeBomb };
    return { refusal: messages.zipNotReadable };
  }
  return { name: zipProjectName(plan.topFolder, fileName), files, refused: plan.refused };
}
