#!/usr/bin/env bash
# Fuzzes the core with libFuzzer for a bounded time.
#   scripts/fuzz.sh request [seconds=60]   the project server's request handling
#   scripts/fuzz.sh command [seconds=60]   the command dispatcher against a project folder
#                                          with a sibling folder outside it
# Prints libFuzzer's summary (executions, coverage) and exits non-zero on a finding; the
# crashing input is left in the work folder (build-fuzz/ by default, or $FUZZ_DIR).
# Needs clang 16 or later: libstdc++'s <expected> relies on conditionally trivial
# destructors, which clang 14 cannot compile.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-request}"
seconds="${2:-60}"
work="${FUZZ_DIR:-build-fuzz}"
case "$target" in
  request) max_len=4200 ;;
  command) max_len=512 ;;
  *) echo "usage: $0 request|command [seconds]" >&2; exit 2 ;;
esac

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if ! command -v clang++-16 > /dev/null || ! dpkg-query -W libclang-rt-16-dev > /dev/null 2>&1; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    clang-16 libclang-rt-16-dev
fi

cmake -S . -B "$work" -DTOLAMI_BUILD_APP=OFF -DTOLAMI_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$work" -j "$(nproc)" --target "${target}_fuzz" > /dev/null

# The command fuzzer's dictionary is built from the contract (contract/bridge.json).
dictionary="native/fuzz/$target.dict"
[ "$target" = command ] && dictionary="$work/native/command.dict"
corpus="$work/$target-corpus"
findings="$work/$target-findings"
mkdir -p "$corpus" "$findings"
if [ "$target" = request ]; then
  # Seeds: a few well-formed and a few hostile requests.
  i=0
  for request in 'GET / HTTP/1.1\r\nHost: localhost\r\n\r\n' 'HEAD /sub/ HTTP/1.1\r\n\r\n' \
    'GET /css/style.css?v=1 HTTP/1.1\r\n\r\n' 'GET /a%20b.js\r\n' 'GET /%2e%2e/secret.html\r\n' \
    'GET //%2Fetc/passwd.html HTTP/1.0\r\n' 'get /node_modules/lib.js HTTP/1.1\r\n' 'GET\r\n'; do
    printf '%b' "$request" > "$corpus/seed-$i"
    i=$((i + 1))
  done
else
  cp native/fuzz/command_seeds/* "$corpus/"
fi

"$work/native/${target}_fuzz" "$corpus" -dict="$dictionary" \
  -max_total_time="$seconds" -max_len="$max_len" -artifact_prefix="$findings/" \
  -print_final_stats=1 2>&1 | grep -E 'Done|stat::|violation|ERROR|SUMMARY|cov:.*(INITED|DONE)'
status="${PIPESTATUS[0]}"
echo "corpus: $(ls "$corpus" | wc -l) inputs; findings: $(ls "$findings" | wc -l)"
exit "$status"
