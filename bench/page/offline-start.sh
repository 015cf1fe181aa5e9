#!/usr/bin/env bash
# The installed page's figures (offline-start.mjs): what the service worker keeps, what a first
# visit transfers, and the times to a ready page, a ready editor and every file kept on a first
# visit over an emulated connection, and the starts online and offline, in Chromium.
# Builds build-test/ unless TOLAMI_PAGE_DIR names a page build. BASELINE=<commit> builds that
# commit's page in a temporary folder outside the repository and measures it beside this one,
# in the same runs. Prints figures.
# Usage: bench/page/offline-start.sh   (env: TOLAMI_PAGE_DIR, BASELINE, RUNS, THROTTLE)
#   e.g. BASELINE=abf9a1e THROTTLE=10,20 RUNS=3 bench/page/offline-start.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_PAGE_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
export TOLAMI_PAGE_DIR="${TOLAMI_PAGE_DIR:-$PWD/build-test/page}"
bash scripts/ensure-npm-packages.sh tests/e2e

if [ -n "${BASELINE:-}" ]; then
  baseline_root="$(mktemp -d -t tolami-baseline-XXXXXX)"
  trap 'rm -rf "$baseline_root"' EXIT
  # The page's sources at that commit with this checkout's installed packages (the page build
  # reads the icon from packaging/).
  git archive "$BASELINE" web packaging | tar -x -C "$baseline_root"
  cp -a web/node_modules "$baseline_root/web/"
  (cd "$baseline_root/web" && npx vite build --logLevel warn --outDir "$baseline_root/page" --emptyOutDir) >&2
  export BASELINE_PAGE_DIR="$baseline_root/page"
  echo "baseline: the page of $(git rev-parse --short "$BASELINE")"
fi
node bench/page/offline-start.mjs
