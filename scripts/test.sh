#!/usr/bin/env bash
# Sets up and runs the whole test suite.
#   scripts/test.sh [ctest arguments...]
# Installs the Debian packages, builds everything into build/, puts Leaflet
# beside the program and runs CTest. The tests start and stop their own
# MariaDB server (build/test-mariadb, 127.0.0.1:33061) and create a fresh
# database for each test.
set -euo pipefail

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$scripts")
build="$root/build"

"$scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
"$scripts/install-leaflet.sh" "$build/bin"

# A server left over by an interrupted run would hold the tests' port.
"$scripts/mariadb-private.sh" stop "$build/test-mariadb" 33061 >/dev/null 2>&1 || true

cd "$build"
ctest --output-on-failure "$@"
