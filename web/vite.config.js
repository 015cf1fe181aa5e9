import { cpSync, createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import { join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { contentTypeFor, workerContentTypes } from './src/base/content-types.js';
import { messages } from './src/base/messages.js';
import { jszipPath, monacoPath, vendorFolders } from './vendor-paths.js';

const here = fileURLToPath(new URL('.', import.meta.url));

// The service worker: its own text after the definitions it takes from the page's tables.
function serviceWorkerSource() {
  const definitions = [
    `const WORKER_CONTENT_TYPES = ${JSON.stringify(workerContentTypes())};`,
    `const NO_CLIENT_TEXT = ${JSON.stringify(messages.noVirtualServerClient)};`,
    `const virtualFileMissing = ${messages.virtualFileMissing.toString()};`,
  ];
  return `${definitions.join('\n')}\n${readFileSync(join(here, 'worker', 'sw.js'), 'utf8')}`;
}

function serviceWorker() {
  return {
    name: 'service-worker',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        if ((req.url || '').split('?')[0] !== '/sw.js') return next();
        res.setHeader('Content-Type', contentTypeFor('sw.js'));
        res.end(serviceWorkerSource());
      });
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'sw.js', source: serviceWorkerSource() });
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
  plugins: [offlineVendorFiles(), serviceWorker()],
  // Where the page finds its third-party files, with the installed versions in the path.
  define: {
    __MONACO_PATH__: JSON.stringify(monacoPath),
    __JSZIP_PATH__: JSON.stringify(jszipPath),
  },
});
