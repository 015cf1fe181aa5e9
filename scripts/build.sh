#!/usr/bin/env bash
# Builds the page and the native host. Usage: scripts/build.sh [release|test]
#   release -> build/       the application as pupils get it
#   test    -> build-test/  the same plus WebDriver automation and the test seams
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-release}"
case "$kind" in
  release) dir=build; flags=(-DTOLAMI_TEST_BUILD=OFF) ;;
  test) dir=build-test; flags=(-DTOLAMI_TEST_BUILD=ON) ;;
  *) echo "usage: $0 [release|test]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" > /dev/null
cmake --build "$dir" -j "$(nproc)"
