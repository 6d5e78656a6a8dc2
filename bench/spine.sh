#!/bin/sh
# The menu spine against its floors: bytes to draw the menu, start to the
# intro drawn, key to echo, peak memory.  Run by hand:
#
#     bench/spine.sh [BUILD_DIR]      (default: build)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cmake --build "$build" --target bench >/dev/null
bin="$build/bin"
"$bin/spine_bench" "$bin/kavorn" "$bin/floor_screen" "$bin/floor_echo" "$top/stations" "$bin/floor_screen_dynamic"
