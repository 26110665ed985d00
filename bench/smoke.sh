#!/bin/sh
# Runs a benchmark in its short mode: it must end well and print, last, its
# ratio= line.
#   smoke.sh BENCHMARK [ARGUMENTS...]
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" --smoke >"$out" 2>&1
status=$?
cat "$out"
if [ "$status" -ne 0 ]; then
  echo "smoke.sh: $1 ended with $status" >&2
  exit 1
fi
if ! tail -n 1 "$out" | grep -q '^ratio=[0-9.]*$'; then
  echo "smoke.sh: $1 printed no ratio= line last" >&2
  exit 1
fi
