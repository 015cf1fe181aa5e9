#!/usr/bin/env bash
# The project listing and its JSON against reading the same files, the bundle's encoding and
# what malloc_trim gives back (list.cpp). Optimised build without the window; prints figures.
# Usage: bench/native/list.sh [--rounds N] [--keep DIR]   (env: BENCH_BUILD_DIR, default build-bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir="${BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTOLAMI_BUILD_APP=OFF > /dev/null
cmake --build "$dir" --target bench_list -j 2 > /dev/null
exec "$dir/bench/native/bench_list" "$@"
