#!/usr/bin/env bash
# Opening a project of 10,000 small HTML and CSS files in the window (many-files.mjs): the
# drawn list, the checks' end, and the longest time the page's thread was held.
# Builds build-test/ unless TOLAMI_BUILD_DIR names a test build.
# Usage: bench/window/many-files.sh   (env: TOLAMI_BUILD_DIR, RUNS, FILES — see many-files.mjs)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/window/many-files.mjs
