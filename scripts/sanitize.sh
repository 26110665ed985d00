#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs them there.
#   scripts/sanitize.sh --pure|--without-webengine|--all [ctest arguments...]
# --pure: the tests of the libraries without widgets and the fuzz targets'
# corpora (label "pure"; what CI runs beside the ordinary tests);
# --without-webengine: every test that does not start the browser engine;
# --all: the whole suite. The tests' servers listen on ports of their own (33071, 33171),
# so this can run while the ordinary suite runs. Any report of a sanitizer
# fails the test it came from.
set -euo pipefail

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$scripts")
build="$root/build-sanitize"

scope=${1:-}
case "$scope" in
  --pure|--without-webengine|--all) shift ;;
  *) echo "usage: scripts/sanitize.sh --pure|--without-webengine|--all [ctest arguments...]" >&2; exit 2 ;;
esac

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
# A build type of its own: the flags below are all its flags (an empty type
# would be taken for RelWithDebInfo and compile at -O2).
cmake -S "$root" -B "$build" -G Ninja -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_C_FLAGS="-O1 -g1 -fno-omit-frame-pointer $sanitizers" \
  -DCMAKE_CXX_FLAGS="-O1 -g1 -fno-omit-frame-pointer $sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
  -DTEST_DB_PORT=33071 -DTEST_DB_PORT_ENTERPRISE=33171 >/dev/null

labels=()
if [[ $scope == --pure ]]; then
  mapfile -t targets <"$build/tests/targets-pure.txt"
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
  # The database layer is the same code against either server: one will do.
  labels=(-L pure -LE enterprise)
elif [[ $scope == --without-webengine ]]; then
  mapfile -t targets <"$build/tests/targets-without-webengine.txt"
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
  labels=(-LE webengine)
else
  cmake --build "$build" -j"$(nproc)"
  "$scripts/install-leaflet.sh" "$build/bin"
fi

stop_servers() {
  "$scripts/mariadb-private.sh" stop "$build/test-mariadb" 33071 >/dev/null 2>&1 || true
  "$scripts/mariadb-private.sh" stop "$build/test-mariadb_enterprise" 33171 >/dev/null 2>&1 || true
}

# Leaks are reported too. A small quarantine keeps the memory figures of the
# tests that measure memory meaningful.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:quarantine_size_mb=8:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cd "$build"
stop_servers
status=0
if [[ $scope == --all ]]; then
  ctest --output-on-failure -j"$(nproc)" -LE webengine "$@" || status=1
  # The engine's own code, built without the sanitizers, frees some objects
  # through a base of another size and keeps what it made until exit; that is
  # left out of the reports for the tests that start it.
  ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" \
  LSAN_OPTIONS="suppressions=$scripts/lsan-webengine.supp:print_suppressions=0" \
    ctest --output-on-failure -j"$(nproc)" -L webengine "$@" || status=1
else
  ctest --output-on-failure -j"$(nproc)" "${labels[@]}" "$@" || status=1
fi
stop_servers
exit $status
