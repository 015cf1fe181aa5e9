#!/usr/bin/env bash
# The HTML checks' figures (html-checks.mjs): time to check a 200 KB page, with and without
# mistakes, and the tokenizer's share. Prints figures.
# Usage: bench/page/html-checks.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/page/html-checks.mjs
