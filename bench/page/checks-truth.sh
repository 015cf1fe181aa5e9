#!/usr/bin/env bash
# Whether the page's checks tell the truth (checks-truth.mjs): precision on the correct
# corpus and recall per kind of mistake on mutations of it. Prints figures.
# Usage: bench/page/checks-truth.sh   (MUTANTS: mutants per kind, 20 by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/page/checks-truth.mjs
