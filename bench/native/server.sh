#!/usr/bin/env bash
# The project server against python3 -m http.server and nginx (server.cpp); prints figures
# and ratios. Installs nginx-light when it is missing. Everything stays on 127.0.0.1.
# Usage: bench/native/server.sh [--passes N] [--sequential N] [--batches N]
#        (env: BENCH_BUILD_DIR, default build-bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir="${BENCH_BUILD_DIR:-build-bench}"

if ! command -v nginx > /dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    nginx-light
  # The package starts a system-wide nginx on port 80; the benchmark runs its own.
  if command -v systemctl > /dev/null && systemctl is-active --quiet nginx 2> /dev/null; then
    "${sudo_cmd[@]}" systemctl stop nginx
  fi
fi

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTOLAMI_BUILD_APP=OFF > /dev/null
cmake --build "$dir" --target bench_server -j 2 > /dev/null
exec "$dir/bench/native/bench_server" "$@"
