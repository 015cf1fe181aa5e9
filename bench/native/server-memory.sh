#!/usr/bin/env bash
# The project server's peak memory with eight slow readers of a 200 MB video, and whether
# they hold a ninth client's requests meanwhile (server-memory.cpp). Everything stays on
# 127.0.0.1; the video is written into a temporary folder and removed afterwards.
# Usage: bench/native/server-memory.sh [--seconds N] [--megabytes N] [--readers N]
#        (env: BENCH_BUILD_DIR, default build-bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir="${BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTOLAMI_BUILD_APP=OFF > /dev/null
cmake --build "$dir" --target bench_server_memory -j 2 > /dev/null
exec "$dir/bench/native/bench_server_memory" "$@"
