#!/usr/bin/env bash
# Opening a big project in the window and in Chromium; prints figures and ratios (not a test).
# Usage: scripts/bench-open.sh   (env: TOLAMI_BUILD_DIR, RUNS, SIZES — see native/bench/open_bench.mjs)
# ON_SCREEN=1 runs the window on this machine's own display and graphics driver instead of a
# virtual display. On a machine without a graphics device both draw through Mesa's software
# OpenGL, and the window paints with the CPU (see README, "Painting"); its memory and drawing
# times are then not those of a classroom machine with a graphics card.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
export TOLAMI_PAGE_DIR="${TOLAMI_PAGE_DIR:-${TOLAMI_BUILD_DIR:-$PWD/build-test}/page}"
cd tests/e2e
display=(xvfb-run -a -s "-screen 0 1600x1200x24")
if [ "${ON_SCREEN:-}" = 1 ]; then display=(); fi
exec "${display[@]}" node ../../native/bench/open_bench.mjs
