#!/usr/bin/env bash
# Opening a big project through the window's web extension against the host's bundle stream,
# in the same window (extension.mjs); prints figures and ratios. Builds build-test/ unless
# TOLAMI_BUILD_DIR names a test build.
# Usage: bench/window/extension.sh   (env: TOLAMI_BUILD_DIR, RUNS, SIZES — see extension.mjs;
#        ON_SCREEN=1 on this machine's own display instead of a virtual one)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then
  bash scripts/build.sh test > /dev/null
  export TOLAMI_BUILD_DIR="$PWD/build-test"
fi
display=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset")
if [ "${ON_SCREEN:-}" = 1 ]; then display=(); fi
exec "${display[@]}" node bench/window/extension.mjs
