#!/usr/bin/env bash
# Builds the application as pupils get it (build/, as scripts/build.sh release does) and packs
# it into build/tolami-school-launcher_<version>_amd64.deb for `sudo apt install ./<file>`.
# Prints the package's path (alone on stdout). Installs what it needs first, as start.sh does
# (scripts/install-deps.sh, through sudo when not run as root).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2

scripts/build.sh release >&2
cd build
if grep -Eq '^TOLAMI_(TEST_BUILD|DEV_SERVER):BOOL=ON$' CMakeCache.txt; then
  echo "build/ is configured as a test or dev-server build, which is never packaged: remove build/ and run again" >&2
  exit 1
fi
# cpack's own output names the file; the path alone goes to stdout for scripts and tests.
cpack -G DEB > cpack.log || { cat cpack.log >&2; exit 1; }
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' CPackConfig.cmake)"
package="build/tolami-school-launcher_${version}_$(dpkg --print-architecture).deb"
[ -f "../$package" ] || { echo "cpack made no $package" >&2; cat cpack.log >&2; exit 1; }
echo "$package"
