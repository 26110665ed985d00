#!/usr/bin/env bash
# Puts the Leaflet map library beside the program, for the offline map template
# (script.txt loads leaflet/leaflet.js and leaflet/leaflet.css relative to map.html).
#   install-leaflet.sh BIN_DIR
# The package comes from the npm registry into a cache folder beside BIN_DIR
# (BIN_DIR/../npm); once it is there, later runs need no network.
set -euo pipefail

version=1.9.4
bin_dir=${1:?usage: install-leaflet.sh BIN_DIR}
mkdir -p "$bin_dir"
bin_dir=$(realpath "$bin_dir")
cache_dir="$(dirname "$bin_dir")/npm"
dist="$cache_dir/node_modules/leaflet/dist"

installed_version() {
  [ -f "$cache_dir/node_modules/leaflet/package.json" ] || return 0
  sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$cache_dir/node_modules/leaflet/package.json" | head -n 1
}

if [ "$(installed_version)" != "$version" ] || [ ! -f "$dist/leaflet.js" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "install-leaflet.sh: npm is not installed; it is needed once to fetch leaflet@$version (apt-get install npm)" >&2
    exit 1
  fi
  mkdir -p "$cache_dir"
  npm install --prefix "$cache_dir" "leaflet@$version" --no-audit --no-fund --no-save --loglevel=error >&2 \
    || { echo "install-leaflet.sh: npm could not install leaflet@$version" >&2; exit 1; }
  [ -f "$dist/leaflet.js" ] || { echo "install-leaflet.sh: leaflet@$version has no dist/leaflet.js" >&2; exit 1; }
fi

target="$bin_dir/leaflet"
rm -rf "$target.tmp"
mkdir -p "$target.tmp/images"
cp "$dist/leaflet.js" "$dist/leaflet.css" "$target.tmp/"
cp -R "$dist/images/." "$target.tmp/images/"
rm -rf "$target"
mv "$target.tmp" "$target"
echo "Leaflet $version installed in $target"
