#!/usr/bin/env bash
# The loop guard's cost in both engines (loop-guard-engines.mjs): pupils' loop shapes, plain
# and guarded, in Chromium and in the desktop window. Needs the test build (scripts/build.sh
# test) and a display (Xvfb is started when there is none). Prints figures.
# Usage: bench/page/loop-guard-engines.sh   (ENGINES=chromium or ENGINES=window for one;
#   SHAPES=sum,array picks shapes; RUNS=5 turns of plain and guarded; BASELINE=HEAD~1 adds the
#   guard of that commit, measured in the same turns)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/ensure-npm-packages.sh web
bash scripts/ensure-npm-packages.sh tests/e2e
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset")
exec "${display[@]}" node bench/page/loop-guard-engines.mjs
