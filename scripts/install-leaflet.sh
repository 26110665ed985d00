#!/usr/bin/env bash
# Puts the map page's libraries beside the program, for the offline map
# template (script.txt loads them relative to map.html):
#   leaflet/          leaflet.js, leaflet.css and their pictures
#   topojson-client/  topojson-client.min.js, which reads the country borders
#   world-atlas/      countries-50m.js: Natural Earth's 1:50m countries, drawn
#                     when the map tiles cannot be loaded
#   install-leaflet.sh BIN_DIR
# The packages come from the npm registry into a cache folder beside BIN_DIR
# (BIN_DIR/../npm); once they are there, later runs need no network.
set -euo pipefail

packages=(leaflet@1.9.4 world-atlas@2.0.2 topojson-client@3.1.0)
bin_dir=${1:?usage: install-leaflet.sh BIN_DIR}
mkdir -p "$bin_dir"
bin_dir=$(realpath "$bin_dir")
cache_dir="$(dirname "$bin_dir")/npm"
modules="$cache_dir/node_modules"

installed_version() {
  [ -f "$modules/$1/package.json" ] || return 0
  sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$modules/$1/package.json" | head -n 1
}

missing=0
for package in "${packages[@]}"; do
  [ "$(installed_version "${package%@*}")" = "${package##*@}" ] || missing=1
done
for file in leaflet/dist/leaflet.js world-atlas/countries-50m.json topojson-client/dist/topojson-client.min.js; do
  [ -f "$modules/$file" ] || missing=1
done

if [ "$missing" = 1 ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "install-leaflet.sh: npm is not installed; it is needed once to fetch ${packages[*]} (apt-get install npm)" >&2
    exit 1
  fi
  mkdir -p "$cache_dir"
  # All in one go: npm removes from the folder what a later call does not name.
  npm install --prefix "$cache_dir" "${packages[@]}" --no-audit --no-fund --no-save --loglevel=error >&2 \
    || { echo "install-leaflet.sh: npm could not install ${packages[*]}" >&2; exit 1; }
  for file in leaflet/dist/leaflet.js world-atlas/countries-50m.json topojson-client/dist/topojson-client.min.js; do
    [ -f "$modules/$file" ] || { echo "install-leaflet.sh: $file is missing from the npm package" >&2; exit 1; }
  done
fi

# Replaces BIN_DIR/NAME with the folder the function fills.
put_folder() {
  local name=$1 fill=$2 target="$bin_dir/$1"
  rm -rf "$target.tmp"
  mkdir -p "$target.tmp"
  "$fill" "$target.tmp"
  rm -rf "$target"
  mv "$target.tmp" "$target"
}

fill_leaflet() {
  local dist="$modules/leaflet/dist"
  mkdir -p "$1/images"
  cp "$dist/leaflet.js" "$dist/leaflet.css" "$1/"
  cp -R "$dist/images/." "$1/images/"
}

fill_topojson_client() {
  cp "$modules/topojson-client/dist/topojson-client.min.js" "$modules/topojson-client/LICENSE" "$1/"
}

# The page may load scripts beside it but never read a file by script, so the
# countries come as a script that hands the JSON to the page.
fill_world_atlas() {
  {
    printf 'window.worldAtlasCountries50m = '
    cat "$modules/world-atlas/countries-50m.json"
    printf ';\n'
  } >"$1/countries-50m.js"
  cp "$modules/world-atlas/LICENSE" "$1/"
}

put_folder leaflet fill_leaflet
put_folder topojson-client fill_topojson_client
put_folder world-atlas fill_world_atlas
echo "${packages[*]} installed in $bin_dir (leaflet, topojson-client, world-atlas)"
