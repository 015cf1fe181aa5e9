#!/usr/bin/env bash
# Builds and runs the listing benchmark (optimised build, no window). Prints figures only.
# Usage: native/bench/list_bench.sh [BUILD_DIR] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/../.."
dir="${1:-build-bench}"
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTOLAMI_BUILD_APP=OFF > /dev/null
cmake --build "$dir" --target list_bench -j 2 > /dev/null
"$dir/native/list_bench" "$@"
