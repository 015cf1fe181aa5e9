// Reading the host's project bundle: the project folder's files as one binary stream
// (its layout is documented in native/src/core/project_bundle.h). Files are decoded as they
// arrive: a text file with one TextDecoder call, an image or a media file as a Blob of its
// type. Only the pieces of the stream not decoded yet are held.

import { imageMimeType, isImageFile, isMediaFile, mediaMimeType } from '../base/file-rules.js';
import { bundleLayout } from '../base/bridge-contract.js';
import { messages } from '../base/messages.js';

// The layout's markers, the host's own (contract/bridge.json: bundleLayout).
const fileTag = bundleLayout.fileTag.charCodeAt(0);
const endTag = bundleLayout.endTag.charCodeAt(0);
const failureTag = bundleLayout.failureTag.charCodeAt(0);
const magic = bundleLayout.magic;

const textDecoder = new TextDecoder('utf-8');

// The stream's pieces not consumed yet, taken from the front by byte count.
class PieceQueue {
  constructor(reader) {
    this.reader = reader;
    this.pieces = [];
    this.offset = 0; // into pieces[0]
    this.buffered = 0;
  }

  // Waits until `count` bytes are buffered; a stream that ends first was cut off.
  async need(count) {
    while (this.buffered < count) {
      const { done, value } = await this.reader.read();
      if (done) throw messages.projectFilesCutOff;
      if (value.byteLength === 0) continue;
      this.pieces.push(value);
      this.buffered += value.byteLength;
    }
  }

  // The next `count` bytes as views into the pieces, without copying.
  takeParts(count) {
    const parts = [];
    let left = count;
    while (left > 0) {
      const piece = this.pieces[0];
      const available = piece.byteLength - this.offset;
      const size = Math.min(available, left);
      parts.push(piece.subarray(this.offset, this.offset + size));
      left -= size;
      if (size === available) {
        this.pieces.shift();
        this.offset = 0;
      } else {
        this.offset += size;
      }
    }
    this.buffered -= count;
    return parts;
  }

  // The next `count` bytes in one array (a copy only when they span pieces).
  async take(count) {
    await this.need(count);
    const parts = this.takeParts(count);
    if (parts.length === 1) return parts[0];
    const joined = new Uint8Array(count);
    let at = 0;
    for (const part of parts) {
      joined.set(part, at);
      at += part.byteLength;
    }
    return joined;
  }

  async u8() {
    return (await this.take(1))[0];
  }

  async u32() {
    const bytes = await this.take(4);
    return new DataView(bytes.buffer, bytes.byteOffset, 4).getUint32(0, true);
  }

  async u64() {
    const bytes = await this.take(8);
    const view = new DataView(bytes.buffer, bytes.byteOffset, 8);
    return view.getUint32(0, true) + view.getUint32(4, true) * 2 ** 32;
  }
}

async function readFile(queue, files) {
  const path = textDecoder.decode(await queue.take(await queue.u32()));
  const size = await queue.u64();
  if (isImageFile(path) || isMediaFile(path)) {
    await queue.need(size);
    const type = isImageFile(path) ? imageMimeType(path) : mediaMimeType(path);
    files.set(path, new Blob(queue.takeParts(size), { type }));
  } else {
    files.set(path, textDecoder.decode(await queue.take(size)));
  }
}

// Reads the bundle from `stream` (a ReadableStream of bytes) into a map of path -> text or
// Blob, in the host's order, calling onProgress(done, total) once the number of files is
// known and after every file. Rejects with the host's own text when the listing failed
// there, or with messages.projectFilesCutOff when the stream ends early or is not a bundle.
export async function readProjectBundle(stream, onProgress = () => {}) {
  const reader = stream.getReader();
  const queue = new PieceQueue(reader);
  try {
    if (textDecoder.decode(await queue.take(4)) !== magic) throw messages.projectFilesCutOff;
    const total = await queue.u32();
    onProgress(0, total);
    const files = new Map();
    for (;;) {
      const tag = await queue.u8();
      if (tag === endTag) return files;
      if (tag === failureTag) throw textDecoder.decode(await queue.take(await queue.u32()));
      if (tag !== fileTag) throw messages.projectFilesCutOff;
      await readFile(queue, files);
      onProgress(files.size, total);
    }
  } finally {
    reader.cancel().catch(() => {});
  }
}
