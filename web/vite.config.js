import { cpSync, createReadStream, existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { contentTypeFor, workerContentTypes } from './src/base/content-types.js';
import { messages } from './src/base/messages.js';
import { jszipPath, monacoPath, vendorFolders } from './vendor-paths.js';
import {
  appShellEntries,
  appShellFiles,
  appShellVersion,
  icons,
  manifestFile,
  pageColor,
  previewRelayFiles,
  renderIcon,
  webAppManifest,
} from './app-shell.js';
import { previewSettingsFile } from './src/base/preview-settings.js';
import { virtualServerMessages } from './src/base/preview-messages.js';

const here = fileURLToPath(new URL('.', import.meta.url));

// The service worker: its own text after the definitions it takes from the page's tables
// and, in a build, the files it keeps for starting without a network, the page's own and
// the editor's (the dev server's worker keeps none: its files change with every edit).
export function serviceWorkerSource(appShell = { files: {}, editorFiles: {}, version: 'dev' }) {
  const definitions = [
    `const WORKER_CONTENT_TYPES = ${JSON.stringify(workerContentTypes())};`,
    `const NO_CLIENT_TEXT = ${JSON.stringify(messages.noVirtualServerClient)};`,
    `const virtualFileMissing = ${messages.virtualFileMissing.toString()};`,
    `const APP_SHELL_FILES = ${JSON.stringify(appShell.files)};`,
    `const EDITOR_FILES = ${JSON.stringify(appShell.editorFiles ?? {})};`,
    `const APP_SHELL_VERSION = ${JSON.stringify(appShell.version)};`,
    `const PREVIEW_RELAY_FILES = ${JSON.stringify(previewRelayFiles)};`,
    `const SETTINGS_FILE = ${JSON.stringify(previewSettingsFile)};`,
    `const VIRTUAL_FILE_QUESTION = ${JSON.stringify(virtualServerMessages.fileQuestion)};`,
  ];
  return `${definitions.join('\n')}\n${readFileSync(join(here, 'worker', 'sw.js'), 'utf8')}`;
}

function serviceWorker() {
  let outDir = join(here, 'dist');
  return {
    name: 'service-worker',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        if ((req.url || '').split('?')[0] !== '/sw.js') return next();
        res.setHeader('Content-Type', contentTypeFor('sw.js'));
        res.end(serviceWorkerSource());
      });
    },
    // Once the build is written, so that the worker lists (and hashes) what was written.
    closeBundle() {
      const files = appShellFiles(outDir);
      const appShell = {
        files: appShellEntries(files.filter((file) => file.stage === 'page')),
        editorFiles: appShellEntries(files.filter((file) => file.stage === 'editor')),
        version: appShellVersion(files),
      };
      writeFileSync(join(outDir, 'sw.js'), serviceWorkerSource(appShell));
    },
  };
}

// The web app manifest and its icons, linked from index.html with the theme colour and the
// tab's icon.
function installableApp() {
  let rendered = null;
  const appFiles = () =>
    (rendered ??= new Map([
      [manifestFile, `${JSON.stringify(webAppManifest(), null, 2)}\n`],
      ...icons.map((icon) => [icon.file, renderIcon(icon)]),
    ]));
  return {
    name: 'installable-app',
    transformIndexHtml() {
      return [
        { tag: 'link', attrs: { rel: 'manifest', href: `./${manifestFile}` }, injectTo: 'head' },
        { tag: 'meta', attrs: { name: 'theme-color', content: pageColor('app-theme-color') }, injectTo: 'head' },
        { tag: 'link', attrs: { rel: 'icon', type: 'image/png', sizes: '192x192', href: `./${icons[0].file}` }, injectTo: 'head' },
      ];
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const file = appFiles().get((req.url || '').split('?')[0].slice(1));
        if (file === undefined) return next();
        res.setHeader('Content-Type', contentTypeFor(req.url.split('?')[0]));
        res.end(file);
      });
    },
    generateBundle() {
      for (const [fileName, source] of appFiles()) this.emitFile({ type: 'asset', fileName, source });
    },
  };
}

function offlineVendorFiles() {
  let outDir = join(here, 'dist');
  return {
    name: 'offline-vendor-files',
    configResolved(config) {
      outDir = config.build.outDir;
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const url = decodeURIComponent((req.url || '').split('?')[0]);
        for (const [prefix, folder] of vendorFolders) {
          if (!url.startsWith(prefix + '/')) continue;
          const root = join(here, 'node_modules', folder);
          const file = normalize(join(root, url.slice(prefix.length)));
          if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) break;
          res.setHeader('Content-Type', contentTypeFor(file));
          createReadStream(file).pipe(res);
          return;
        }
        next();
      });
    },
    closeBundle() {
      for (const [prefix, folder] of vendorFolders) {
        cpSync(join(here, 'node_modules', folder), join(outDir, prefix), { recursive: true });
      }
    },
  };
}

export default defineConfig({
  base: './',
  build: { outDir: 'dist', emptyOutDir: true },
  server: { port: 3000, strictPort: true },
  plugins: [offlineVendorFiles(), installableApp(), serviceWorker()],
  // Where the page finds its third-party files, with the installed versions in the path.
  define: {
    __MONACO_PATH__: JSON.stringify(monacoPath),
    __JSZIP_PATH__: JSON.stringify(jszipPath),
  },
});
