#!/usr/bin/env bash
# Sets up and runs the whole test suite.
#   scripts/test.sh [--server-modes=default|enterprise|both] [ctest arguments...]
# Installs the Debian packages, builds everything into build/, puts Leaflet
# beside the program and runs CTest. The tests start and stop their own
# MariaDB server (build/test-mariadb, 127.0.0.1:33061) and create a fresh
# database for each test.
#
# The database tests run against two servers by default ("both"): one with its
# default settings (127.0.0.1:33061) and one set up as an enterprise MySQL may
# be (127.0.0.1:33161: ONLY_FULL_GROUP_BY, NO_BACKSLASH_ESCAPES,
# group_concat_max_len 1024); the second pass's tests end in "_enterprise".
set -euo pipefail

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$scripts")
build="$root/build"

modes=both
if [[ "${1:-}" == --server-modes=* ]]; then
  modes=${1#--server-modes=}
  shift
fi
case "$modes" in
  default|enterprise|both) ;;
  *) echo "unknown --server-modes: $modes (default, enterprise or both)" >&2; exit 2 ;;
esac

"$scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$build" -j"$(nproc)"
"$scripts/install-leaflet.sh" "$build/bin"

# Servers left over by an interrupted run would hold the tests' ports.
stop_servers() {
  "$scripts/mariadb-private.sh" stop "$build/test-mariadb" 33061 >/dev/null 2>&1 || true
  "$scripts/mariadb-private.sh" stop "$build/test-mariadb_enterprise" 33161 >/dev/null 2>&1 || true
}

case "$modes" in
  default) labels=(-LE enterprise) ;;
  enterprise) labels=(-L enterprise) ;;
  both) labels=() ;;
esac

cd "$build"
stop_servers
# Both servers run side by side; the tests of the program window take turns
# with the embedded browser, the others run beside them.
status=0
ctest --output-on-failure -j"$(nproc)" "${labels[@]}" "$@" || status=1
stop_servers
exit $status
