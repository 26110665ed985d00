#!/usr/bin/env bash
# Sets up and runs the whole test suite.
#   scripts/test.sh [--server-modes=default|enterprise|both] [ctest arguments...]
# Installs the Debian packages, builds everything into build/, puts Leaflet
# beside the program and runs CTest. The tests start and stop their own
# MariaDB server (build/test-mariadb, 127.0.0.1:33061) and create a fresh
# database for each test.
#
# The suite runs twice by default ("both"): against a server with its default
# settings, and then the database tests once more against a server set up as
# an enterprise MySQL may be (ONLY_FULL_GROUP_BY, NO_BACKSLASH_ESCAPES,
# group_concat_max_len 1024).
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

stop_server() {
  # A server left over by an interrupted run would hold the tests' port.
  "$scripts/mariadb-private.sh" stop "$build/test-mariadb" 33061 >/dev/null 2>&1 || true
}

cd "$build"
status=0
if [ "$modes" != enterprise ]; then
  stop_server
  echo "== tests against a server with its default settings"
  TRASOVKA_TEST_SERVER_MODES=default ctest --output-on-failure "$@" || status=1
fi
if [ "$modes" != default ]; then
  stop_server
  echo "== database tests against a server set up like an enterprise MySQL"
  TRASOVKA_TEST_SERVER_MODES=enterprise ctest --output-on-failure -L database "$@" || status=1
fi
stop_server
exit $status
