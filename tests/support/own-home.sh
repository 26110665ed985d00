#!/bin/sh
# Runs a test with a home folder of its own, made afresh: the browser engine's
# profile, its disk cache and log, the user's settings and the program's user
# files are then the test's alone, so tests of the program window can run side
# by side and no run sees what an earlier one left.
#   own-home.sh HOME_FOLDER PROGRAM [ARGUMENTS...]
set -eu
home=$1
shift
rm -rf "$home"
mkdir -p "$home/data" "$home/cache" "$home/config" "$home/run"
chmod 700 "$home/run"
HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
export HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
exec "$@"
