#!/usr/bin/env bash
# Sets everything up and starts Trasovka on the demo enterprise database.
#   scripts/demo.sh [--setup-only] [--reset-db]
#
# 1. installs the Debian packages (scripts/install-deps.sh),
# 2. builds the program into build/bin and puts Leaflet beside it,
# 3. starts a private MariaDB server (data in build/demo-db, port 3307, or
#    TRASOVKA_DEMO_DB_DIR / TRASOVKA_DEMO_DB_PORT) with the demo database,
# 4. writes build/zemdat05.ini (the enterprise settings, beside build/bin),
# 5. without an API key of the map services, points the program at the
#    offline stand-in for them (trasovka-service-stub on port 8765 or
#    TRASOVKA_DEMO_STUB_PORT, answering from db/demo-places.txt);
#    TRASOVKA_API_KEY=... uses the real services with that key instead,
# 6. starts the program (on a virtual screen when there is no display).
#
# Running it again reuses the built program, the server and the database, so
# the lists saved and postal codes located during a demo are kept; --reset-db
# loads the demo database afresh. The server keeps running after the program
# ends: scripts/mariadb-private.sh stop build/demo-db 3307 stops it.
set -euo pipefail

setup_only=0
reset_db=()
for arg in "$@"; do
  case "$arg" in
    --setup-only) setup_only=1 ;;
    --reset-db) reset_db=(--reset) ;;
    *) echo "usage: $0 [--setup-only] [--reset-db]" >&2; exit 2 ;;
  esac
done

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$scripts")
build="$root/build"
bin="$build/bin"
db_dir=${TRASOVKA_DEMO_DB_DIR:-$build/demo-db}
db_port=${TRASOVKA_DEMO_DB_PORT:-3307}
stub_port=${TRASOVKA_DEMO_STUB_PORT:-8765}
db_password=${TRASOVKA_DB_PASSWORD:-Tr,as=ovka}

step() { printf '\n== %s\n' "$*"; }

step "Packages"
"$scripts/install-deps.sh"

step "Build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target trasovka trasovka-service-stub
"$scripts/install-leaflet.sh" "$bin"

step "Demo database"
TRASOVKA_DB_PASSWORD="$db_password" "$scripts/setup-demo-db.sh" "${reset_db[@]}" "$db_dir" "$db_port"

# Sets KEY=VALUE in [SECTION] of an INI file, keeping everything else as it is.
ini_set() {
  local file=$1 section=$2 key=$3 value=$4 tmp
  tmp=$(mktemp "$file.XXXXXX")
  [ -f "$file" ] || : >"$file"
  SECTION="$section" KEY="$key" VALUE="$value" awk '
    function flush() { if (insec && !done) { print ENVIRON["KEY"] "=" ENVIRON["VALUE"]; done = 1 } }
    /^[ \t]*\[/ {
      flush()
      name = $0; gsub(/^[ \t]*\[|\][ \t\r]*$/, "", name)
      insec = (tolower(name) == tolower(ENVIRON["SECTION"])); seen = seen || insec
      print; next
    }
    insec {
      k = $0; sub(/=.*/, "", k); gsub(/^[ \t]+|[ \t\r]+$/, "", k)
      if (index($0, "=") && tolower(k) == tolower(ENVIRON["KEY"])) {
        if (!done) print ENVIRON["KEY"] "=" ENVIRON["VALUE"]
        done = 1; next
      }
    }
    { print }
    END {
      flush()
      if (!seen) { print "[" ENVIRON["SECTION"] "]"; print ENVIRON["KEY"] "=" ENVIRON["VALUE"] }
    }' "$file" >"$tmp"
  mv "$tmp" "$file"
}

ini_get() {
  local file=$1 section=$2 key=$3
  [ -f "$file" ] || return 0
  SECTION="$section" KEY="$key" awk '
    /^[ \t]*\[/ { name = $0; gsub(/^[ \t]*\[|\][ \t\r]*$/, "", name); insec = (tolower(name) == tolower(ENVIRON["SECTION"])); next }
    insec && index($0, "=") {
      k = $0; sub(/=.*/, "", k); gsub(/^[ \t]+|[ \t\r]+$/, "", k)
      if (tolower(k) == tolower(ENVIRON["KEY"])) { v = substr($0, index($0, "=") + 1); sub(/\r$/, "", v); print v; exit }
    }' "$file"
}

step "Settings"
enterprise_ini="$build/zemdat05.ini"
ini_set "$enterprise_ini" LogOn IP 127.0.0.1
ini_set "$enterprise_ini" LogOn User trasovka
ini_set "$enterprise_ini" LogOn Password "$db_password"
ini_set "$enterprise_ini" LogOn SQLport "$db_port"
ini_set "$enterprise_ini" LogOn Database zemdat
chmod 600 "$enterprise_ini"
echo "Enterprise settings: $enterprise_ini"

program_ini="$bin/trasovka.INI"
stub_key=offline-demo
key=$(ini_get "$program_ini" Services ApiKey)
use_stub=0
if [ -n "${TRASOVKA_API_KEY:-}" ]; then
  ini_set "$program_ini" Services ApiKey "$TRASOVKA_API_KEY"
  ini_set "$program_ini" Services GeocodingUrl "https://maps.googleapis.com/maps/api/geocode/xml"
  ini_set "$program_ini" Services DistanceMatrixUrl "https://maps.googleapis.com/maps/api/distancematrix/json"
  echo "Map services: the real ones, with the key from TRASOVKA_API_KEY"
elif [ -z "$key" ] || [ "$key" = "$stub_key" ]; then
  use_stub=1
  ini_set "$program_ini" Services ApiKey "$stub_key"
  ini_set "$program_ini" Services GeocodingUrl "http://127.0.0.1:$stub_port/maps/api/geocode/xml"
  ini_set "$program_ini" Services DistanceMatrixUrl "http://127.0.0.1:$stub_port/maps/api/distancematrix/json"
  echo "Map services: the offline stand-in on 127.0.0.1:$stub_port (no API key configured)"
else
  echo "Map services: as configured in $program_ini"
fi
# The first start shows the documents of all demo centres, from the store in Třebíč.
if [ -z "$(ini_get "$program_ini" TRuzaZeduzovFrm suiEdit1_Text)" ]; then
  ini_set "$program_ini" TRuzaZeduzovFrm suiEdit1_Text "12,15,21,30,34"
  ini_set "$program_ini" TRuzaZeduzovFrm suiEdit2_Text "Třebíč"
fi
chmod 600 "$program_ini"

stub_pid=
stop_stub() { [ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null && wait "$stub_pid" 2>/dev/null; stub_pid=; }
if [ "$use_stub" = 1 ]; then
  if (exec 3<>"/dev/tcp/127.0.0.1/$stub_port") 2>/dev/null; then
    echo "Port $stub_port is taken already; assuming the stand-in for the map services runs there"
  elif [ "$setup_only" = 0 ]; then
    "$bin/trasovka-service-stub" --port "$stub_port" --places "$root/db/demo-places.txt" >"$build/service-stub.log" 2>&1 &
    stub_pid=$!
    trap stop_stub EXIT
    echo "Stand-in for the map services started (requests logged in $build/service-stub.log)"
  fi
fi

if [ "$setup_only" = 1 ]; then
  step "Ready: start $bin/trasovka"
  echo "Set-up took $SECONDS s (the machine's yardstick: ../shared/tools/yardstick.sh)"
  exit 0
fi

step "Trasovka"
# Chromium does not run as root inside its sandbox.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
cd "$bin"
status=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ./trasovka || status=$?
else
  echo "No display here: the program runs on a virtual screen (Xvfb); Ctrl+C closes it."
  xvfb-run -a -s "-screen 0 1600x1000x24" ./trasovka || status=$?
fi
exit "$status"
