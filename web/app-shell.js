// What makes the page an app that a browser installs and starts without a network (the
// browser road), made at build time by vite.config.js: the web app manifest with icons
// rendered from the package's own SVG icon, and the lists of files the service worker keeps
// (the page's own, then the editor's) with the hash of each, named by a hash of their contents.

import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { contentTypeFor } from './src/base/content-types.js';
import { messages } from './src/base/messages.js';
import { previewSettingsFile } from './src/base/preview-settings.js';
import { editorFiles, vendorFilesLoaded, vendorFolders } from './vendor-paths.js';

const here = fileURLToPath(new URL('.', import.meta.url));

// The application's icon, which the Debian package renders too (packaging/CMakeLists.txt).
export const iconSource = resolve(here, '../packaging/kr.tolami.school.launcher.svg');
export const manifestFile = 'manifest.webmanifest';

export const icons = [
  { file: 'icons/icon-192.png', size: 192, purpose: 'any' },
  { file: 'icons/icon-512.png', size: 512, purpose: 'any' },
  { file: 'icons/icon-maskable-512.png', size: 512, purpose: 'maskable' },
];

// A colour the style sheet defines once as a custom property of :root.
export function pageColor(name) {
  const css = readFileSync(join(here, 'src/styles.css'), 'utf8');
  const found = new RegExp(`--${name}:\\s*(#[0-9a-fA-F]{3,8})\\s*;`).exec(css);
  if (!found) throw new Error(`src/styles.css defines no --${name}`);
  return found[1];
}

// Paths in the manifest are relative to the manifest, which lies beside index.html: the app
// then works wherever the folder is hosted (https://school.example/tolami/ as well as a
// host's root).
export function webAppManifest() {
  return {
    id: './',
    name: messages.appName,
    short_name: messages.appShortName,
    description: messages.appDescription,
    lang: 'ko',
    dir: 'ltr',
    start_url: './',
    scope: './',
    display: 'standalone',
    theme_color: pageColor('app-theme-color'),
    background_color: pageColor('app-background-color'),
    icons: icons.map(({ file, size, purpose }) => ({
      src: file,
      sizes: `${size}x${size}`,
      type: 'image/png',
      purpose,
    })),
  };
}

// A maskable icon is cut to a circle or another shape of the system's choice, which keeps
// only the middle 80 %: the drawing shrinks to 76 % of the square (its play button reaches
// farthest from the middle) over a square filled with the icon's own tile gradient.
function maskableSvg(svg) {
  const root = /<svg\b([^>]*)>([\s\S]*)<\/svg>\s*$/.exec(svg);
  const viewBox = root && /\bviewBox="([^"]+)"/.exec(root[1]);
  if (!viewBox || !/\bid="tile"/.test(svg)) {
    throw new Error(`${iconSource}: expected a root <svg> with a viewBox and a gradient with id "tile"`);
  }
  return [
    '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">',
    '<rect width="100" height="100" fill="url(#tile)"/>',
    `<svg x="12" y="12" width="76" height="76" viewBox="${viewBox[1]}">${root[2]}</svg>`,
    '</svg>',
  ].join('\n');
}

// rsvg-convert (Debian: librsvg2-bin) renders the icon as the package's PNGs are rendered.
export function renderIcon({ size, purpose }) {
  const svg = readFileSync(iconSource, 'utf8');
  const input = purpose === 'maskable' ? maskableSvg(svg) : svg;
  const result = spawnSync('rsvg-convert', ['--width', String(size), '--height', String(size), '--format', 'png'], {
    input,
    maxBuffer: 16 << 20,
  });
  if (result.error || result.status !== 0) {
    const reason = result.error?.message ?? result.stderr.toString();
    throw new Error(`rsvg-convert could not render the ${size}px icon (scripts/install-deps.sh installs it): ${reason}`);
  }
  return result.stdout;
}

function filesUnder(dir) {
  return readdirSync(dir, { recursive: true })
    .map((name) => join(dir, name))
    .filter((file) => statSync(file).isFile())
    .map((file) => relative(dir, file).split(sep).join('/'));
}

// The document the app's page loads, hidden, under the preview's address, and its script
// (public/): all that address keeps of the folder.
export const previewRelayFiles = ['preview-relay.html', 'preview-relay.js'];

// The files the worker keeps, as paths relative to the worker (which lies beside
// index.html), with where to read each one: every file of the build outside the vendor
// folders except the worker itself and the settings a teacher edits (the worker keeps those
// apart, as they change without a new build), and of the vendor folders only the files the
// page loads. Each is of one of two stages: 'page', the files the page starts with, which a
// first visit waits for; 'editor', the code editor's, kept after the page is ready (in the
// order vendor-paths.js lists them). The page's files come first, sorted by path.
export function appShellFiles(outDir) {
  const vendorPrefixes = vendorFolders.map(([prefix]) => `${prefix.slice(1)}/`);
  const pageFiles = filesUnder(outDir)
    .filter((path) => path !== 'sw.js' && path !== previewSettingsFile)
    .filter((path) => !vendorPrefixes.some((prefix) => path.startsWith(prefix)))
    .map((path) => ({ path, source: join(outDir, path) }));
  const vendorFiles = vendorFilesLoaded.map((url) => {
    const [prefix, folder] = vendorFolders.find(([prefix]) => url.startsWith(`${prefix}/`));
    const source = join(here, 'node_modules', folder, url.slice(prefix.length + 1));
    if (!existsSync(source)) throw new Error(`vendor-paths.js lists ${url}, which the installed package lacks`);
    return { path: url.slice(1), source, stage: editorFiles.includes(url) ? 'editor' : 'page' };
  });
  const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);
  return [
    ...[...pageFiles, ...vendorFiles.filter((file) => file.stage === 'page')]
      .map((file) => ({ ...file, stage: 'page' }))
      .sort(byPath),
    ...vendorFiles.filter((file) => file.stage === 'editor'),
  ];
}

// What the worker knows of each kept file, by its path: the SHA-256 of its bytes (hex), which
// the worker checks before it keeps a file and before every answer from its cache, and its
// content type, which the worker answers with (the cache holds only the bytes it checked).
export function appShellEntries(files) {
  return Object.fromEntries(
    files.map(({ path, source }) => [
      path,
      { sha256: createHash('sha256').update(readFileSync(source)).digest('hex'), type: contentTypeFor(path) },
    ]),
  );
}

// A hash of the kept files' paths and bytes: any change of the page gives a new worker
// text, which is how the browser finds a new version.
export function appShellVersion(files) {
  const hash = createHash('sha256');
  for (const { path, source } of files) {
    hash.update(`${path}\0`);
    hash.update(readFileSync(source));
    hash.update('\0');
  }
  return hash.digest('hex').slice(0, 16);
}
