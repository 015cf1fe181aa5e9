#!/usr/bin/env bash
# Bringing a 5 MB and a 20 MB file into a project in the window: the bytes POSTed to the host's
# one-time import address, against base64 text and a JSON array of numbers in a bridge message
# (import.mjs); prints ms and MiB/s. Builds build-test/ unless
# TOLAMI_BUILD_DIR names a test build.
# Usage: bench/window/import.sh   (env: TOLAMI_BUILD_DIR, RUNS, SIZES — see import.mjs;
#        ON_SCREEN=1 on this machine's own display instead of a virtual one)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOLAMI_BUILD_DIR:-}" ]; then bash scripts/build.sh test > /dev/null; fi
display=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset")
if [ "${ON_SCREEN:-}" = 1 ]; then display=(); fi
exec "${display[@]}" node bench/window/import.mjs
