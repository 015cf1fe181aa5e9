#!/usr/bin/env bash
# Fuzzes the preview server's request handling with libFuzzer for a bounded time.
#   scripts/fuzz-server.sh [seconds=60]
# Prints libFuzzer's summary (executions, coverage) and exits non-zero on a finding; the
# crashing input is left in the work folder (build-fuzz/ by default, or $FUZZ_DIR).
# Needs clang 16 or later: libstdc++'s <expected> relies on conditionally trivial
# destructors, which clang 14 cannot compile.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
work="${FUZZ_DIR:-build-fuzz}"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if ! command -v clang++-16 > /dev/null || ! dpkg-query -W libclang-rt-16-dev > /dev/null 2>&1; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    clang-16 libclang-rt-16-dev
fi

mkdir -p "$work/corpus" "$work/findings"
# clang 16 still reports concepts as 201907 although it implements what <expected> needs.
clang++-16 -std=c++2b -U__cpp_concepts -D__cpp_concepts=202002L -O1 -g \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Inative/src native/fuzz/request_fuzz.cpp native/src/preview_server.cpp \
  native/src/path_rules.cpp native/src/os_error.cpp -o "$work/request_fuzz"

# Seeds: a few well-formed and a few hostile requests.
i=0
for request in 'GET / HTTP/1.1\r\nHost: localhost\r\n\r\n' 'HEAD /sub/ HTTP/1.1\r\n\r\n' \
  'GET /css/style.css?v=1 HTTP/1.1\r\n\r\n' 'GET /a%20b.js\r\n' 'GET /%2e%2e/secret.html\r\n' \
  'GET //%2Fetc/passwd.html HTTP/1.0\r\n' 'get /node_modules/lib.js HTTP/1.1\r\n' 'GET\r\n'; do
  printf '%b' "$request" > "$work/corpus/seed-$i"
  i=$((i + 1))
done

"$work/request_fuzz" "$work/corpus" -dict=native/fuzz/request.dict \
  -max_total_time="$seconds" -max_len=4200 -artifact_prefix="$work/findings/" \
  -print_final_stats=1 2>&1 | grep -E 'Done|stat::|violation|ERROR|SUMMARY|cov:.*(INITED|DONE)'
status="${PIPESTATUS[0]}"
echo "corpus: $(ls "$work/corpus" | wc -l) inputs; findings: $(ls "$work/findings" | wc -l)"
exit "$status"
