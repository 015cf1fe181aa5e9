#!/usr/bin/env bash
# The save history in Chromium (save-history.mjs): what recording adds to a save of a 100 KB
# file, and the history panel's opening with 100 versions. Builds build-test/ unless
# TOLAMI_PAGE_DIR names a page build; prints figures.
# Usage: bench/page/save-history.sh   (env: TOLAMI_PAGE_DIR, RUNS)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_PAGE_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
bash scripts/ensure-npm-packages.sh tests/e2e
exec node bench/page/save-history.mjs
