#!/bin/sh
# kavorn-web against a local terminal: key to echo through the server on
# loopback and in a pseudo-terminal, as a ratio; memory a session.  Run by
# hand:
#
#     bench/web_bench.sh [BUILD_DIR]      (default: build)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cmake --build "$build" --target web_bench >/dev/null
"$build/bin/web_bench" "$build/bin/kavorn-web" "$top/stations"
