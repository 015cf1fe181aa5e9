// ZIP export and downloads. Placeholder bodies until the real behaviour lands.

export async function exportProject() {}
export async function buildProjectZip() {}
export function downloadBlob(_blob, _fileName) {}
