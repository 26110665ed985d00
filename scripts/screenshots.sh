#!/usr/bin/env bash
# Takes the screenshots of the user guide (docs/img/*.png) from the demo on a
# virtual screen, as a dispatcher would click through it: the map with the
# store, the choice of a place's documents, the overview, the tour ordered
# with its first stop locked, the tour's vehicle over its capacity, the route
# sheet, the tour as GPX read by gpsbabel, the print preview, places chosen
# with a rectangle, the places the service did not find and one placed by
# hand.
#   scripts/screenshots.sh [OUT_DIR]     (default docs/img)
#
# It sets up the demo afresh (scripts/demo.sh --setup-only --reset-db: the
# markers are where a fresh demo has them), starts the program with
# a fresh user folder on Xvfb display :97 (1600 x 1000) and clicks at the
# places where the demo's windows and markers are on that screen. Run it again
# whenever the windows change, and look at the pictures before committing them.
set -euo pipefail

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$scripts")
build="$root/build"
out=$(realpath -m "${1:-$root/docs/img}")
display=${TRASOVKA_SCREENSHOT_DISPLAY:-:97}
stub_port=${TRASOVKA_DEMO_STUB_PORT:-8765}

bash "$scripts/demo.sh" --setup-only --reset-db
db_dir=${TRASOVKA_DEMO_DB_DIR:-$build/demo-db}
demo_sql() {
  "$(command -v mariadb || command -v mysql)" --no-defaults --socket="$db_dir/mysqld.sock" -uroot \
    --default-character-set=utf8mb4 zemdat -e "$1"
}
apt_missing=()
command -v xdotool >/dev/null 2>&1 || apt_missing+=(xdotool)
command -v gpsbabel >/dev/null 2>&1 || apt_missing+=(gpsbabel)
if [ ${#apt_missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${apt_missing[@]}"
fi
cmake --build "$build" --target trasovka_screen_grab trasovka_text_window >/dev/null
grab="$build/tools/trasovka-screen-grab"
mkdir -p "$out"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.2; done

if ! (exec 3<>"/dev/tcp/127.0.0.1/$stub_port") 2>/dev/null; then
  "$build/bin/trasovka-service-stub" --port "$stub_port" --places "$root/db/demo-places.txt" >"$work/stub.log" 2>&1 &
  pids+=($!)
  sleep 1
fi

# A user who starts the program for the first time.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
       XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QTWEBENGINE_DISABLE_SANDBOX=1
(cd "$build/bin" && exec ./trasovka) >"$work/trasovka.log" 2>&1 &
pids+=($!)

wait_for_window() {
  for _ in $(seq 150); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "screenshots.sh: no window \"$1\"" >&2
  return 1
}
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; }
shot() { "$grab" "$out/$1.png" "${@:2}"; echo "  $out/$1.png"; }
# A place's documents: the choice dialog comes up when it has several.
choose_place() {
  click "$1" "$2"
  sleep 2.5
  if xdotool search --onlyvisible --name "vyber doklad" >/dev/null 2>&1; then
    [ "${3:-}" = shot ] && shot vyber
    xdotool key Return # "potvrdit"
    sleep 1.5
  fi
}

# The windows cover the top left of the screen: the main window and, beside
# it, the overview.
main_area=(0 0 1290 770)
both_area=(0 0 1560 775)

wait_for_window "Trasovka - Mapa"
# Where the clicks below expect the main window, whatever placement a
# settings file beside the program may hold.
xdotool search --onlyvisible --name "Trasovka - Mapa" windowmove --sync 83 0 windowsize --sync 1200 770
sleep 8
click 735 52    # "ukázat": the store on the map
click 1083 59   # "aktualizovat"
sleep 8
shot mapa "${main_area[@]}"
# A vehicle of the office (the program made its table at the connection):
# the overview's box reads it when the overview first shows.
demo_sql "INSERT INTO mapa_vozidla (nazev, spz, kapacita_t, kapacita_vj) VALUES ('Avia', '1J2 3456', 200, 400)"

# Ten places, in no particular order; the first has several documents.
choose_place 664 213 shot
for p in "899 485" "465 528" "810 341" "643 652" "488 324" "855 541" "744 556" "763 435" "492 491"; do
  choose_place $p
done
shot prehled "${both_area[@]}"
# The first stop stays first: locked from the place list's context menu
# ("zamknout pořadí", its first command).
click 1300 70 3
sleep 1
xdotool key Down Return
sleep 1

click 1109 513  # "optimalizovat pořadí"
sleep 4
shot trasa "${both_area[@]}"
shot zamek 1095 40 1560 625

# The tour's vehicle, picked in the box under the lists: over capacity in T.
click 1305 473
sleep 1
xdotool key Down Return
sleep 1.5
shot vozidlo "${both_area[@]}"

# The route sheet: the first command under "…"; the load is over capacity.
click 1535 513
sleep 1
xdotool key Down Return
sleep 1.5
xdotool key alt+a  # go on
sleep 10
shot trasovy-list 590 0 1000 900
xdotool key Escape
sleep 2

# The tour as GPX under the name the program proposes, read back by gpsbabel.
click 1535 513
sleep 1
xdotool key Down Down Return
sleep 2
xdotool key Return # the proposed file
sleep 2
xdotool key Return # "Trasa je uložena…"
sleep 1
gpx=$(find "$HOME" -name 'trasa-*.gpx' | head -n 1)
if [ -n "$gpx" ]; then
  # The waypoints, then the route (-r), as a terminal would show them.
  (cd "$(dirname "$gpx")"
   name=$(basename "$gpx")
   echo "\$ gpsbabel -i gpx -f $name -o unicsv -F -"
   gpsbabel -i gpx -f "$name" -o unicsv -F -
   echo
   echo "\$ gpsbabel -r -i gpx -f $name -o unicsv -F -"
   gpsbabel -r -i gpx -f "$name" -o unicsv -F -) >"$work/gpx.txt"
  "$build/tools/trasovka-text-window" "gpsbabel" <"$work/gpx.txt" &
  pids+=($!)
  wait_for_window "gpsbabel"
  sleep 1
  shot gpx 0 0 1040 600
  kill "${pids[-1]}"
else
  echo "screenshots.sh: no GPX file was saved" >&2
fi

# The printout of two places.
click 1466 513  # "zrušit vše"
sleep 8
choose_place 643 652   # Znojmo
choose_place 855 541   # Morkovice-Slížany
click 1336 513  # "náhled, tisk, uložení"
sleep 2
xdotool key Return # the barcode as one batch
sleep 6
shot tisk 590 0 1000 900
xdotool key Escape
sleep 2
xdotool key Escape # no route sheet
sleep 1
xdotool key Escape # not saved
sleep 1

# Several places at once: Shift and a drag over the map.
click 1466 513  # "zrušit vše"
sleep 8
xdotool mousemove 470 300 keydown shift mousedown 1
for xy in "500 330" "540 370" "580 410" "620 440"; do xdotool mousemove $xy; sleep 0.1; done
xdotool mouseup 1 keyup shift
sleep 3
shot obdelnik
xdotool key Return
sleep 2

# The places the service did not find; the second placed by hand (the first
# has no postal code to place).
click 1218 759
sleep 2
click 461 258   # the second place
sleep 0.5
shot nenalezena
click 720 501   # "Umístit na mapě"
sleep 1
click 484 560   # where the place is
sleep 1.5
shot umistit
xdotool key alt+a
sleep 8
shot umisteno "${main_area[@]}"
echo "Screenshots written to $out"
