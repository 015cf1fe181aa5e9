#!/usr/bin/env bash
# Builds the page for a static web host, where it runs in the browser, installs as an app and
# works offline: build/tolami-school-web_<version>.zip, holding one folder to copy to any
# HTTPS host. Prints the archive's path (alone on stdout). Installs what it needs first, as
# start.sh does (scripts/install-deps.sh, through sudo when not run as root).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2

# Configured as scripts/build.sh release configures build/; only the page is built.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLAMI_TEST_BUILD=OFF > /dev/null
cmake --build build --target web_app_zip >&2
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)"
archive="build/tolami-school-web_${version}.zip"
[ -f "$archive" ] || { echo "the build made no $archive" >&2; exit 1; }
echo "$archive"
