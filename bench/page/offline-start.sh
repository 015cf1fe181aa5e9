#!/usr/bin/env bash
# The installed page's figures (offline-start.mjs): what the service worker keeps, what a first
# visit transfers, and the start to a ready page online and offline, in Chromium.
# Builds build-test/ unless TOLAMI_PAGE_DIR names a page build; prints figures.
# Usage: bench/page/offline-start.sh   (env: TOLAMI_PAGE_DIR, RUNS)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_PAGE_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
export TOLAMI_PAGE_DIR="${TOLAMI_PAGE_DIR:-$PWD/build-test/page}"
bash scripts/ensure-npm-packages.sh tests/e2e
exec node bench/page/offline-start.mjs
