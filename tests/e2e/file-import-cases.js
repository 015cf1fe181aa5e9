// What the file-import tests bring in and expect: the files, the refusals with their one
// alert (in the page's own words), and a look into the preview.
//
// Exports
//   onePixelPng          a real 1 x 1 PNG (Buffer).
//   importLimit          the largest file the project takes (bytes).
//   importCases          { chooser: [{ name, buffer }], refusals: { files, alert } }.
//   previewPictureWidth  runs in the preview frame's document: the natural width of the
//                        previewed page's <img id="pic">, 0 while it shows no picture.

import { limits } from '../../web/src/base/bridge-contract.js';
import { messages } from './views.js';

export const onePixelPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

export const importLimit = limits.importFileBytes;

export const importCases = {
  chooser: [
    { name: 'cat.png', buffer: onePixelPng },
    // Bytes that are no UTF-8 and a NUL: a sound must arrive exactly as it is.
    { name: '고양이 소리.mp3', buffer: Buffer.from([0xff, 0xfb, 0x90, 0x00, 0xc3, 0x28, 0x00, 0x80]) },
    { name: 'data.json', buffer: Buffer.from('{"이름":"나비"}') },
  ],
  refusals: {
    files: [
      { name: 'notes.doc', buffer: Buffer.from('x') },
      { name: '.hidden.png', buffer: onePixelPng },
      { name: 'big.mp4', buffer: Buffer.alloc(importLimit + 1) },
      { name: 'ok.png', buffer: onePixelPng },
    ],
    alert: [
      messages.importRefused('notes.doc', messages.nameHasWrongType),
      messages.importRefused('.hidden.png', messages.nameIsHidden),
      messages.importRefused('big.mp4', messages.fileTooLarge),
    ].join('\n'),
  },
};

// Runs in the preview frame's document (the pupil's page, in the preview's own origin).
export function previewPictureWidth() {
  const picture = document.getElementById('pic');
  return picture?.complete ? picture.naturalWidth : 0;
}
