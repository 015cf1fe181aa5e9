#!/usr/bin/env bash
# Opening a big project in the window and in Chromium (open.mjs); prints figures and ratios.
# Builds build-test/ unless TOLAMI_BUILD_DIR names a test build.
# Usage: bench/window/open.sh   (env: TOLAMI_BUILD_DIR, RUNS, SIZES — see open.mjs)
# ON_SCREEN=1 runs the window on this machine's own display and graphics driver instead of a
# virtual display. On a machine without a graphics device both draw through Mesa's software
# OpenGL, and the window paints with the CPU (see README, "Painting"); its memory and drawing
# times are then not those of a classroom machine with a graphics card.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
export TOLAMI_PAGE_DIR="${TOLAMI_PAGE_DIR:-${TOLAMI_BUILD_DIR:-$PWD/build-test}/page}"
display=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset")
if [ "${ON_SCREEN:-}" = 1 ]; then display=(); fi
exec "${display[@]}" node bench/window/open.mjs
