#!/usr/bin/env bash
# WebKit's GPU and CPU painting in the window (painting.mjs): memory after start and the frame
# rates of animated blocks and a canvas game, CPU over GPU. Builds build-test/ unless
# TOLAMI_BUILD_DIR names a test build.
# Usage: bench/window/painting.sh   (env: TOLAMI_BUILD_DIR, RUNS — see painting.mjs)
# ON_SCREEN=1 runs the window on this machine's own display and graphics driver (what is worth
# measuring here) instead of a virtual display.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
if [ "${ON_SCREEN:-}" = 1 ]; then display=(); fi
exec "${display[@]}" node bench/window/painting.mjs
