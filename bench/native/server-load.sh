#!/usr/bin/env bash
# The project server under 200 concurrent clients and a few slow ones (server-load.cpp);
# prints its memory and open descriptors per round. Everything stays on 127.0.0.1.
# Usage: bench/native/server-load.sh [--rounds N] [--requests-per-client N]
#        (env: BENCH_BUILD_DIR, default build-bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir="${BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTOLAMI_BUILD_APP=OFF > /dev/null
cmake --build "$dir" --target bench_server_load -j 2 > /dev/null
exec "$dir/bench/native/bench_server_load" "$@"
