#!/usr/bin/env bash
# Benchmarks the preview server against python3 -m http.server and nginx, or runs its load
# run. Installs nginx-light when it is missing. Everything stays on 127.0.0.1.
#   scripts/bench-server.sh [bench] [--passes N] [--sequential N] [--batches N]
#   scripts/bench-server.sh load [--rounds N] [--requests-per-client N]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=bench
if [ "${1:-}" = bench ] || [ "${1:-}" = load ]; then
  mode="$1"
  shift
fi
dir="${BENCH_DIR:-build-bench}"

if [ "$mode" = bench ] && ! command -v nginx > /dev/null; then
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
cmake --build "$dir" --target "server_$mode" -j 2 > /dev/null
"$dir/native/server_$mode" "$@"
