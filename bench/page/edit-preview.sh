#!/usr/bin/env bash
# Edit -> preview in Chromium (edit-preview.mjs). Builds build-test/ unless TOLAMI_PAGE_DIR
# names a page build; prints figures.
# Usage: bench/page/edit-preview.sh   (env: TOLAMI_PAGE_DIR, RUNS)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_PAGE_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
bash scripts/ensure-npm-packages.sh tests/e2e
exec node bench/page/edit-preview.mjs
