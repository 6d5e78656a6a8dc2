#!/bin/sh
# The import of the FCC's full list beside a plain read of the same file, so
# the parse-and-write cost shows apart from the disk.  Run by hand:
#   bench/import_speed.sh [BUILD_DIR] [RUNS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-20}
list=$(echo "$here"/data/fcc-tv-stations-*.csv)
[ -f "$list" ] || { echo "no $list" >&2; exit 1; }
[ -x "$build/bin/kavorn-import" ] || { echo "no $build/bin/kavorn-import: build first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$here/bench/timed.sh"

echo "$(wc -c <"$list") bytes, $(wc -l <"$list") lines; $runs runs each"
echo "plain read (cat):      $(timed cat "$list")"
"$build/bin/kavorn-import" -o "$out" "$list" >/dev/null
echo "kavorn-import -o DIR:  $(timed "$build/bin/kavorn-import" -o "$out" "$list") (the lists already as imported)"
# Every list changed before each run (51 appends by the shell, in the time):
# all 51 written and renamed.
changed() { for f in "$out"/*-tv.txt; do printf 'x' >>"$f"; done; "$@"; }
echo "  all 51 changed:      $(timed changed "$build/bin/kavorn-import" -o "$out" "$list")"
