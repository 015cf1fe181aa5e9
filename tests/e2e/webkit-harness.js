// Browser-road harness in Safari's engine: the built page served from 127.0.0.1 (as
// browser-harness.js serves it) in WebKitGTK's MiniBrowser, driven through WebKitWebDriver.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// WebKitGTK ships these off; Safari ships them on. FileSystemFileHandle.createWritable is
// there only with both FileSystemWritableStream and AccessHandle (measured, 2.50).
export const webkitFeatures = '+StorageAPI,+StorageAPIEstimate,+FileSystem,+FileSystemWritableStream,+AccessHandle';

// MiniBrowser in automation mode (as WebKitWebDriver starts it) always makes its website data
// manager with webkit_website_data_manager_new_ephemeral(): an ephemeral session has no
// folder for the origin-private file system, so navigator.storage.getDirectory() rejects
// with "UnknownError" there (as with --private), and MiniBrowser has no option for a data
// folder. Preloaded into it, this answers that call with the manager MiniBrowser makes when
// started by hand, webkit_website_data_manager_new(NULL), which keeps its data below
// XDG_DATA_HOME and XDG_CACHE_HOME, as Safari keeps a site's data. It finds the function at
// the call, so that a process without WebKit (the driver) loads it too.
const keepDataSource = `#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
typedef void *(*manager_new)(const char *first_option, ...);
void *webkit_website_data_manager_new_ephemeral(void) {
  manager_new make = (manager_new)dlsym(RTLD_DEFAULT, "webkit_website_data_manager_new");
  return make ? make(NULL) : NULL;
}
`;
let keepDataLibrary;

// -> the path of the compiled library, built once per test process.
export function keepDataPreload() {
  if (!keepDataLibrary) {
    const folder = mkdtempSync(join(tmpdir(), 'tolami-keep-data-'));
    writeFileSync(join(folder, 'keep-data.c'), keepDataSource);
    const library = join(folder, 'keep-data.so');
    const built = spawnSync('cc', ['-shared', '-fPIC', '-o', library, join(folder, 'keep-data.c'), '-ldl'], { encoding: 'utf8' });
    if (built.status !== 0) throw new Error(`compiling the data-keeping library failed: ${built.stderr}`);
    keepDataLibrary = library;
    process.once('exit', () => rmSync(folder, { recursive: true, force: true }));
  }
  return keepDataLibrary;
}
