#!/usr/bin/env bash
# Builds the Debian package of Trasovka.
#   scripts/package.sh [--no-build] [BUILD_DIR [OUT_DIR]]
#
# Without BUILD_DIR the program is built for release in build-package (the
# Debian packages it needs are installed first); with it, that build folder is
# packaged (built again first unless --no-build). Leaflet is put beside the
# program, CPack makes trasovka_<version>_<arch>.deb in OUT_DIR (default
# BUILD_DIR/package), and its path is the last line printed.
#
# Install it with: apt install ./trasovka_<version>_<arch>.deb
set -euo pipefail

build_it=1
if [ "${1:-}" = "--no-build" ]; then
  build_it=0
  shift
fi
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$scripts")
build=${1:-$root/build-package}
out=${2:-$build/package}

if [ -z "${1:-}" ]; then
  bash "$scripts/install-deps.sh" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTRASOVKA_BENCHMARKS=OFF >&2
fi
if [ "$build_it" = 1 ]; then
  cmake --build "$build" --target trasovka trasovka_icons >&2
fi
[ -f "$build/CPackConfig.cmake" ] || { echo "package.sh: $build is not a configured build folder" >&2; exit 1; }
bash "$scripts/install-leaflet.sh" "$build/bin" >&2

mkdir -p "$out"
out=$(realpath "$out")
rm -f "$out"/trasovka_*.deb
(cd "$build" && cpack -G DEB -B "$out" >&2)
deb=$(ls "$out"/trasovka_*.deb)
echo "$deb"
