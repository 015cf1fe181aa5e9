// The generated project both opening benchmarks read (open.mjs, extension.mjs):
// index.html, text files of 40 KB and images of 200 KB (random bytes), the same bytes every
// time (a seeded generator).
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

// The file list of a project of about `megabytes` MB: [path, size, kind] (60 MB: 1,126 text
// files and 50 images). Runs in node and, as source text, in the page.
export function projectPlan(megabytes) {
  const scale = megabytes / 60;
  const texts = Math.round(1126 * scale);
  const images = Math.max(1, Math.round(50 * scale));
  const extensions = ['js', 'css', 'html', 'json'];
  const plan = [['index.html', 2000, 'text']];
  for (let i = 0; i < texts; i++) {
    plan.push([`part${String(i % 20).padStart(2, '0')}/file${String(i).padStart(4, '0')}.${extensions[i % 4]}`, 40 * 1000, 'text']);
  }
  for (let i = 0; i < images; i++) plan.push([`images/picture${String(i).padStart(3, '0')}.png`, 200 * 1000, 'image']);
  return plan;
}

// The bytes of one planned file: printable lines for text, random bytes for images.
export function fileBytes(path, size, kind) {
  let seed = 2166136261;
  for (let i = 0; i < path.length; i++) seed = Math.imul(seed ^ path.charCodeAt(i), 16777619) >>> 0;
  const next = () => {
    seed = (seed + 0x6d2b79f5) >>> 0;
    let t = seed;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (t ^ (t >>> 14)) >>> 0;
  };
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) {
    const value = next();
    bytes[i] = kind === 'image' ? value & 0xff : i % 64 === 63 ? 10 : 32 + (value % 95);
  }
  return bytes;
}

export function writeProject(folder, megabytes) {
  for (const [path, size, kind] of projectPlan(megabytes)) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), fileBytes(path, size, kind));
  }
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
