#!/usr/bin/env bash
# The bundle web extension prototype against the host's bundle stream, in the same window;
# prints figures and ratios (not a test). Builds build-extension/ (a test build with
# TOLAMI_WEB_EXTENSION_BENCH) unless TOLAMI_BUILD_DIR names a build that has it.
# Usage: scripts/bench-extension.sh   (env: TOLAMI_BUILD_DIR, RUNS, SIZES — see native/bench/extension_bench.mjs)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then
  export TOLAMI_BUILD_DIR="$PWD/build-extension"
  cmake -S . -B "$TOLAMI_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLAMI_TEST_BUILD=ON \
    -DTOLAMI_WEB_EXTENSION_BENCH=ON > /dev/null
  cmake --build "$TOLAMI_BUILD_DIR" -j "$(nproc)" --target tolami-school-launcher > /dev/null
fi
cd tests/e2e
exec xvfb-run -a -s "-screen 0 1600x1200x24" node ../../native/bench/extension_bench.mjs
