#!/usr/bin/env bash
# What WebKitGTK's MiniBrowser gives a page on 127.0.0.1 of the origin-private file system,
# the Storage API, IndexedDB and the service worker, driven by WebKitWebDriver and started by
# hand (webkit-storage.mjs). Needs a display (Xvfb is started when there is none). Prints
# figures. Usage: bench/page/webkit-storage.sh   (WAYS=2,4 runs only those ways of starting)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/ensure-npm-packages.sh tests/e2e
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset")
exec "${display[@]}" node bench/page/webkit-storage.mjs
