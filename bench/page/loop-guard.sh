#!/usr/bin/env bash
# The loop guard's figures (loop-guard.mjs): time to guard a 200 KB script, guarded against
# plain loop speed. Needs the page's npm packages (web/node_modules); prints figures.
# Usage: bench/page/loop-guard.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/ensure-npm-packages.sh web
exec node bench/page/loop-guard.mjs
