// What both roads' file-import tests bring in and expect: the files, the refusals with their
// one alert, and a look into the preview.
//
// Exports
//   onePixelPng          a real 1 x 1 PNG (Buffer).
//   importCases          { chooser: [{ name, buffer }], refusals: { files, alert } }.
//   previewPictureWidth  runs in the page (page.evaluate or pageEval): the natural width of
//                        the preview's <img id="pic">, 0 while it shows no picture.

export const onePixelPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

const limit = 20 * 1024 * 1024;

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
      { name: 'big.mp4', buffer: Buffer.alloc(limit + 1) },
      { name: 'ok.png', buffer: onePixelPng },
    ],
    alert: [
      "'notes.doc' 파일은 가져올 수 없습니다. 만들 수 있는 파일은 html, css, js, json, txt, md, 이미지, 소리, 영상 파일입니다.",
      "'.hidden.png' 파일은 가져올 수 없습니다. 숨김 파일이나 시스템 폴더 이름은 사용할 수 없습니다.",
      "'big.mp4' 파일은 가져올 수 없습니다. 20MB보다 큰 파일은 가져올 수 없습니다.",
    ].join('\n'),
  },
};

// Runs in the preview frame's document (the pupil's page, in the preview's own origin).
export function previewPictureWidth() {
  const picture = document.getElementById('pic');
  return picture?.complete ? picture.naturalWidth : 0;
}
