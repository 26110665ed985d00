#!/bin/bash
# Runs the libFuzzer targets of fuzz/, one after another.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]
#
# Targets are named without the fuzz_ prefix (cp1250, texthelpers, inifile,
# geocodingreply, distancereply, mappage, reporttemplate); none named: all.
# Builds with clang in build-fuzz/, runs each target for the given time
# (default 600 s) on a scratch copy of its committed corpus (new finds stay in
# build-fuzz/fuzz-corpus/<target>, never in fuzz/corpus) and prints the
# target's last statistics line. A crash stops the run and names the file
# that caused it (see fuzz/README.md for making it a regression case).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(cp1250 texthelpers inifile geocodingreply distancereply mappage reporttemplate)
fi
case $seconds in ''|*[!0-9]*) echo "usage: $0 [seconds-per-target] [target...]" >&2; exit 2;; esac

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRASOVKA_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

for t in "${targets[@]}"; do
  seeds=$root/fuzz/corpus/$t
  work=$build/fuzz-corpus/$t
  artifacts=$build/fuzz-crashes/$t/
  log=$build/fuzz-$t.log
  [ -d "$seeds" ] || { echo "no corpus folder $seeds" >&2; exit 2; }
  mkdir -p "$work" "$artifacts"
  cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  echo "== $t: $seconds s"
  status=0
  # -rss_limit_mb/-timeout: a runaway input counts as a find, not a stalled run.
  "$build/fuzz/fuzz_$t" "$work" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    >"$log" 2>&1 || status=$?
  stats=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  echo "$t: ${stats:-no statistics}"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" | sed "s/^/$t: /" || true
  if [ $status -ne 0 ]; then
    crash=$(grep -oE "(Test unit|artifact) written to [^ ]+" "$log" | tail -n 1 | sed 's/.* to //')
    echo "$t: FAILED (exit $status), input: ${crash:-see $log}" >&2
    grep -m 3 -E 'check failed|ERROR: |runtime error' "$log" >&2 || true
    exit 1
  fi
done
