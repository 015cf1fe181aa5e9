#!/usr/bin/env bash
# The code editor with touch: Chromium's touch emulation at tablet sizes (editor-touch.mjs),
# then what the window's engine offers and what WebDriver can drive there
# (editor-touch-window.mjs, under Xvfb unless ON_SCREEN=1). Builds build-test/ unless
# TOLAMI_BUILD_DIR names a test build; prints one line per gesture.
# Usage: bench/page/editor-touch.sh   (env: SIZES="820x1180,1180x820,1280x800", TOLAMI_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
export TOLAMI_PAGE_DIR="${TOLAMI_BUILD_DIR:-$PWD/build-test}/page"
bash scripts/ensure-npm-packages.sh tests/e2e
node bench/page/editor-touch.mjs
if [ "${ON_SCREEN:-0}" = 1 ]; then
  node bench/page/editor-touch-window.mjs
else
  xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/page/editor-touch-window.mjs
fi
