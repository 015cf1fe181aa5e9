#!/usr/bin/env bash
# The window's cold start and memory against WebKitGTK's MiniBrowser (startup.mjs); prints
# figures. Builds build-test/ unless TOLAMI_BUILD_DIR names a test build.
# Usage: bench/window/startup.sh   (env: TOLAMI_BUILD_DIR, RUNS — see startup.mjs;
#        ON_SCREEN=1 on this machine's own display instead of a virtual one)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
if [ "${ON_SCREEN:-}" = 1 ]; then display=(); fi
exec "${display[@]}" node bench/window/startup.mjs
