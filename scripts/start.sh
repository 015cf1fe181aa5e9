#!/usr/bin/env bash
# Installs everything, builds the application and starts it. When no file of the source
# tree changed since the last start that got this far (same paths, sizes and modification
# times), the installs and the build are skipped and the built application starts at once.
set -euo pipefail
cd "$(dirname "$0")/.."

app=build/native/tolami-school-launcher
stamp=build/start.stamp
source_state() {
  find . \( -name .git -o -name node_modules -o -path './build*' -o -path ./tests/e2e/artifacts \) \
    -prune -o -type f -printf '%P %s %T@\n' | LC_ALL=C sort | sha256sum
}

state="$(source_state)"
if [ ! -x "$app" ] || [ "$(cat "$stamp" 2> /dev/null)" != "$state" ]; then
  scripts/install-deps.sh
  scripts/build.sh release
  echo "$state" > "$stamp"
fi
exec "$app"
