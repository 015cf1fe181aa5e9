#!/usr/bin/env bash
# Installs every Debian and npm package the project needs. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev nlohmann-json3-dev
  brotli libbrotli-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libegl-dev webkit2gtk-driver
  xvfb xauth xdotool dbus fonts-nanum fonts-noto-color-emoji
  chromium
  librsvg2-bin desktop-file-utils appstream lintian x11-utils
)
command -v node > /dev/null || packages+=(nodejs npm)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# Vite and the test tools need Node.js 20.19 or newer; Debian 12's own nodejs is older.
if ! node -e 'const [major, minor] = process.versions.node.split(".").map(Number);
              process.exit(major > 20 || (major === 20 && minor >= 19) ? 0 : 1)'; then
  echo "Node.js 20.19 or newer is needed (found $(node --version)): install it (README.md, the teachers' step 1), then run again." >&2
  exit 1
fi

for folder in web tests/e2e; do
  if [ -f "$folder/package-lock.json" ]; then
    scripts/ensure-npm-packages.sh "$folder"
  fi
done
