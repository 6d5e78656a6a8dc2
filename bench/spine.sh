#!/bin/sh
# The menu spine against its floors: bytes to draw the menu, start to the
# intro drawn, key to echo, peak memory.  Run by hand:
#
#     bench/spine.sh [BUILD_DIR]      (default: build)
#
# The viewer is measured too, on the largest state (Texas), imported from the
# FCC's list in data/ into a temporary folder.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cmake --build "$build" --target bench >/dev/null
bin="$build/bin"
set -- "$bin/kavorn" "$bin/floor_screen" "$bin/floor_echo" "$top/stations" "$bin/floor_screen_dynamic" "$bin/floor_screen_cpp"
data=$(echo "$top"/data/fcc-tv-stations-*.csv)
cmake --build "$build" --target kavorn-view kavorn-import >/dev/null
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
"$bin/kavorn-import" -o "$lists" "$data" >/dev/null
set -- "$@" "$bin/kavorn-view" "$lists/tex-tv.txt"
"$bin/spine_bench" "$@"
