#!/usr/bin/env bash
# Installs everything, builds the test configuration and runs every test:
# native (GoogleTest under CTest), the page's unit tests, and the end-to-end tests in
# Chromium, in the real window and in WebKitGTK's MiniBrowser (the browser road in Safari's
# engine), the last two under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--already-built" ]; then
  scripts/install-deps.sh
  scripts/build.sh test
  # The window and Chromium need a display; use a private Xvfb when there is none. -noreset:
  # by default the server resets whenever its last client leaves and refuses ("cannot open
  # display") whoever connects meanwhile, as when one test's window closes while the next opens.
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "$0" --already-built
  fi
fi

status=0
echo "== native tests"
ctest --test-dir build-test --output-on-failure -j "$(nproc)" || status=1

if [ -d web/tests ]; then
  echo "== page unit tests"
  (cd web && npm test) || status=1
fi

if [ -f tests/e2e/package.json ]; then
  echo "== end-to-end tests"
  (cd tests/e2e && npm test) || status=1
fi
exit "$status"
