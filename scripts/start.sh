#!/usr/bin/env bash
# Installs everything, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
exec build/native/tolami-school-launcher
