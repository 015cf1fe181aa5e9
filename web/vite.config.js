import { cpSync, createReadStream, existsSync, statSync } from 'node:fs';
import { join, normalize, extname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = fileURLToPath(new URL('.', import.meta.url));

// Third-party files the page loads at run time from its own origin, so the application
// works without internet. URL prefix on the page -> folder inside node_modules.
const vendorFolders = [
  ['/npm/monaco-editor@0.45.0/min/vs', 'monaco-editor/min/vs'],
  ['/npm/jszip@3.10.1/dist', 'jszip/dist'],
];

const contentTypes = {
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.ttf': 'font/ttf',
  '.svg': 'image/svg+xml',
};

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
          res.setHeader('Content-Type', contentTypes[extname(file)] || 'application/octet-stream');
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
  plugins: [offlineVendorFiles()],
});
