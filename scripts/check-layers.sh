#!/usr/bin/env bash
# Checks the include graph of src/: the shell (main window, program windows,
# the process) on top, the subsystems beside each other, the base below, and
# no include running back up.
#   check-layers.sh SRC_DIR
set -euo pipefail
src=${1:?source folder}
cd "$src"

# What each folder may include, besides itself.
allowed() {
  case "$1" in
    app)          echo "app" ;;
    app/ui)       echo "app" ;;
    data)         echo "app" ;;
    data/ui)      echo "app app/ui data" ;;
    web)          echo "app" ;;
    web/stub)     echo "app web" ;;
    web/providers) echo "app web" ;;
    map)          echo "app" ;;
    map/ui)       echo "app app/ui map web browser/ui" ;;
    selection)    echo "app data" ;;
    selection/ui) echo "app app/ui data selection web" ;;
    output)       echo "app selection" ;;
    output/ui)    echo "app app/ui output selection web" ;;
    browser)      echo "app" ;;
    browser/ui)   echo "app app/ui browser" ;;
    shell)        echo "app app/ui data data/ui web map map/ui selection selection/ui output output/ui browser browser/ui" ;;
    *)            echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  ok=" $folder $(allowed "$folder") "
  while IFS= read -r inc; do
    target=$(dirname "$inc")
    [[ "$ok" == *" $target "* ]] || { echo "$file may not include $inc"; status=1; }
  done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)

# Only the list output draws barcodes.
if grep -rln 'zint' --include='*.cpp' --include='*.h' --include='CMakeLists.txt' . | grep -v '^\./output/' | grep -v '^\./CMakeLists.txt$'; then
  echo "zint is used outside src/output"; status=1
fi
[ $status -eq 0 ] && echo "layers: the include graph runs one way"
exit $status
