#!/usr/bin/env bash
# Shows where the time of the last test run (scripts/test.sh) went: each phase
# (packages, configure, build, the tests, the sanitizer pass beside them),
# the tests' time by label and the longest tests.
#   scripts/timings.sh [BUILD_DIR]      (default build/)
# test.sh writes BUILD_DIR/timings/phases.tsv and, from CTest, ctest.xml.
set -euo pipefail

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "${1:-$(dirname "$scripts")/build}")
timings="$build/timings"
if [ ! -f "$timings/phases.tsv" ]; then
  echo "timings.sh: no timings in $timings (run scripts/test.sh first)" >&2
  exit 1
fi

# The labels of the tests, as CTest knows them.
(cd "$build" && ctest --show-only=json-v1 2>/dev/null) >"$timings/tests.json" || echo '{}' >"$timings/tests.json"
python3 - "$timings" <<'PY'
import json, os, sys
import xml.etree.ElementTree as ET

timings = sys.argv[1]
# The machine's yardstick (shared/tools/yardstick.sh, taken by test.sh before
# the build): times in yardsticks compare across machines.
yardstick = None
try:
    with open(os.path.join(timings, "yardstick"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("yardstick_s="):
                yardstick = float(line.split("=", 1)[1])
except (OSError, ValueError):
    pass
def both(seconds):
    return f"{seconds:>6}" + (f" {seconds / yardstick:>7.1f} yardsticks" if yardstick else "")
print("=== Time of the run (s" + (f"; yardstick {yardstick:.2f} s" if yardstick else "; no yardstick taken") + ") ===")
total = 0
with open(os.path.join(timings, "phases.tsv"), encoding="utf-8") as f:
    for line in f:
        name, _, seconds = line.rstrip("\n").partition("\t")
        if not seconds:
            continue
        beside = "beside" in name
        if not beside:
            total += int(seconds)
        print(f"  {name:<36} {both(int(seconds))}")
print(f"  {'total (without what ran beside)':<36} {both(total)}")

junit = os.path.join(timings, "ctest.xml")
if not os.path.exists(junit):
    sys.exit(0)
labels = {}
with open(os.path.join(timings, "tests.json"), encoding="utf-8") as f:
    tests = json.load(f).get("tests", [])
for test in tests:
    for prop in test.get("properties", []):
        if prop.get("name") == "LABELS":
            labels[test["name"]] = prop.get("value", [])
times = {case.get("name"): float(case.get("time", 0)) for case in ET.parse(junit).getroot().iter("testcase")}
by_label = {}
for name, seconds in times.items():
    for label in labels.get(name, ["(none)"]):
        count, summed = by_label.get(label, (0, 0.0))
        by_label[label] = (count + 1, summed + seconds)
print("=== Test time by label (s, summed over the tests; they run side by side) ===")
for label, (count, summed) in sorted(by_label.items(), key=lambda item: -item[1][1]):
    print(f"  {label:<20} {count:>4} tests {summed:>9.1f}")
print(f"  {'all':<20} {len(times):>4} tests {sum(times.values()):>9.1f}")
print("=== The longest tests (s) ===")
for name, seconds in sorted(times.items(), key=lambda item: -item[1])[:12]:
    print(f"  {name:<40} {seconds:>7.1f}")
PY
