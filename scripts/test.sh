#!/usr/bin/env bash
# Sets up and runs the whole test suite.
#   scripts/test.sh [--server-modes=default|enterprise|both] [--sanitize|--no-sanitize] [ctest arguments...]
# Installs the Debian packages, builds everything into build/, puts Leaflet
# beside the program and runs CTest. The tests start and stop their own
# MariaDB server (build/test-mariadb, 127.0.0.1:33061) and create a fresh
# database for each test.
#
# The database tests run against two servers by default ("both"): one with its
# default settings (127.0.0.1:33061) and one set up as an enterprise MySQL may
# be (127.0.0.1:33161: ONLY_FULL_GROUP_BY, NO_BACKSLASH_ESCAPES,
# group_concat_max_len 1024); the second pass's tests end in "_enterprise".
#
# Sanitizers: beside the ordinary run, the tests of the libraries without
# widgets and the fuzz corpora (label "pure") are built with AddressSanitizer
# and UndefinedBehaviorSanitizer into build-sanitize/ and run there, with
# servers of their own (ports 33071 and 33171). That pass runs at the lowest
# priority while the ordinary tests run, so it takes only the time they leave
# unused; --no-sanitize skips it. --sanitize runs the whole suite under the
# sanitizers instead (see scripts/sanitize.sh, which also runs every test
# without the browser engine: --without-webengine).
set -euo pipefail

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$scripts")
build="$root/build"

modes=both
if [[ "${1:-}" == --server-modes=* ]]; then
  modes=${1#--server-modes=}
  shift
fi
sanitize=beside
case "${1:-}" in
  --sanitize) sanitize=only; shift ;;
  --no-sanitize) sanitize=no; shift ;;
esac
case "$modes" in
  default|enterprise|both) ;;
  *) echo "unknown --server-modes: $modes (default, enterprise or both)" >&2; exit 2 ;;
esac

# The time of each phase goes into build/timings/ (scripts/timings.sh shows it).
timings="$build/timings"
mkdir -p "$timings"
: >"$timings/phases.tsv"
phase_start=$SECONDS
phase_done() { printf '%s\t%s\n' "$1" "$((SECONDS - phase_start))" >>"$timings/phases.tsv"; phase_start=$SECONDS; }

"$scripts/install-deps.sh"
phase_done packages
# The machine's yardstick, so that the times below compare across machines
# (scripts/timings.sh prints both); taken before anything else runs.
rm -f "$timings/yardstick"
yardstick="$root/../shared/tools/yardstick.sh"
if [[ -f $yardstick ]]; then
  bash "$yardstick" 2 >"$timings/yardstick" 2>/dev/null || rm -f "$timings/yardstick"
  phase_done "yardstick (of the machine)"
fi
if [[ $sanitize == only ]]; then
  exec "$scripts/sanitize.sh" --all "$@"
fi
# The benchmarks are built too, and each runs in its short mode (label
# "bench"), so that none stops running unseen; their full runs are the
# developer's (bench/).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DTRASOVKA_BENCHMARKS=ON
phase_done configure
cmake --build "$build" -j"$(nproc)"
phase_done build
"$scripts/install-leaflet.sh" "$build/bin"
phase_done leaflet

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
# The sanitizer pass runs beside the tests at the lowest priority: it takes
# only the time they leave unused (they mostly wait for the browser engine).
sanitizer_pid=
sanitizer_log="$build/sanitizer-pass.log"
if [[ $sanitize == beside ]]; then
  sanitizer_started=$SECONDS
  (status=0
   nice -n 19 "$scripts/sanitize.sh" --pure || status=$?
   printf 'sanitizer pass (beside the tests)\t%s\n' "$((SECONDS - sanitizer_started))" >"$timings/sanitizer.tsv"
   exit $status) >"$sanitizer_log" 2>&1 &
  sanitizer_pid=$!
fi
# Both servers run side by side; every test has a home folder of its own.
status=0
# Each test's time and labels go into a JUnit file for scripts/timings.sh.
# The tests of the program window mostly wait for the browser engine, so twice
# as many tests as cores run at a time.
ctest --output-on-failure -j"$((2 * $(nproc)))" --output-junit "$timings/ctest.xml" "${labels[@]}" "$@" || status=1
stop_servers
phase_done tests
if [[ -n $sanitizer_pid ]]; then
  sanitizer_status=0
  wait "$sanitizer_pid" || sanitizer_status=$?
  phase_done "waiting for the sanitizer pass"
  cat "$timings/sanitizer.tsv" >>"$timings/phases.tsv" 2>/dev/null || true
  echo "=== Sanitizer pass (tests of the libraries without widgets, fuzz corpora; log: $sanitizer_log) ==="
  # The summary, and every failure's output in full.
  sed -n '/The following tests FAILED/,$p; /tests passed,/p; /ERROR: AddressSanitizer\|runtime error:\|SUMMARY:/p' "$sanitizer_log"
  if [[ $sanitizer_status != 0 ]]; then
    cat "$sanitizer_log"
    status=1
  fi
fi
"$scripts/timings.sh" "$build" || true
exit $status
