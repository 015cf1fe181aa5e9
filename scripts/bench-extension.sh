#!/usr/bin/env bash
# Opening a big project through the window's web extension against the host's bundle stream,
# in the same window; prints figures and ratios (not a test). Builds build-test/ unless
# TOLAMI_BUILD_DIR names a test build.
# Usage: scripts/bench-extension.sh   (env: TOLAMI_BUILD_DIR, RUNS, SIZES — see native/bench/extension_bench.mjs)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then
  scripts/build.sh test > /dev/null
  export TOLAMI_BUILD_DIR="$PWD/build-test"
fi
cd tests/e2e
exec xvfb-run -a -s "-screen 0 1600x1200x24" node ../../native/bench/extension_bench.mjs
