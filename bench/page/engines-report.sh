#!/usr/bin/env bash
# The browser road in Firefox (Debian's firefox-esr, headless) and in Safari's engine
# (WebKitGTK's MiniBrowser): what storage a page on 127.0.0.1 gets, and what the page build
# does there (engines-report.mjs). Needs the test build (scripts/build.sh test), firefox-esr
# (apt-get install firefox-esr; not among the project's packages) and a display for
# MiniBrowser (Xvfb is started when there is none). Prints figures.
# Usage: bench/page/engines-report.sh   (ENGINES=firefox or ENGINES=webkit for one)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/ensure-npm-packages.sh tests/e2e
if [ ! -x /usr/bin/firefox-esr ] && [[ "${ENGINES:-firefox,webkit}" == *firefox* ]]; then
  echo "firefox-esr is not installed (apt-get install firefox-esr): measuring MiniBrowser only" >&2
  export ENGINES=webkit
fi
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset")
exec "${display[@]}" node bench/page/engines-report.mjs
