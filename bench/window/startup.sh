#!/usr/bin/env bash
# The window's cold start and memory (startup.mjs): this build, other builds alternating with
# it in the same run, and WebKitGTK's MiniBrowser; prints the medians, their ratios and where
# the time goes. Builds build-test/ unless TOLAMI_BUILD_DIR names a test build.
# Usage: bench/window/startup.sh
#   env: TOLAMI_BUILD_DIR, BASELINE_BUILD_DIR (other test builds, ':'-separated), RUNS, PEER=0
#        (see startup.mjs); ON_SCREEN=1 on this machine's own display instead of a virtual one
# e.g. BASELINE_BUILD_DIR=../older/build-test bench/window/startup.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
if [ "${ON_SCREEN:-}" = 1 ]; then display=(); fi
exec "${display[@]}" node bench/window/startup.mjs
