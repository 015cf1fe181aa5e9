#!/usr/bin/env bash
# npm ci in the given folder, unless its node_modules already matches the lock file.
# Used by the install script and by the build, so that neither reinstalls needlessly.
set -euo pipefail
cd "$1"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
