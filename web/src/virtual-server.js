// Virtual server, page side. Placeholder bodies until the real behaviour lands.

export const basePath = '/';
export async function registerVirtualServer() {}
export function answerVirtualFileRequest(_event) {}
export function injectPreviewBridges(html) {
  return html;
}
