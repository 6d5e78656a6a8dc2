#!/bin/sh
# kavorn-find over all 2,028 stations beside a plain read of the same 51
# lists, so the search's own cost shows apart from starting a program and
# reading the files.  Run by hand:
#   bench/find_speed.sh [BUILD_DIR] [RUNS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-50}
data=$(echo "$here"/data/fcc-tv-stations-*.csv)
for program in kavorn-find kavorn-import; do
    [ -x "$build/bin/$program" ] || { echo "no $build/bin/$program: build first" >&2; exit 1; }
done
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
"$build/bin/kavorn-import" -o "$lists" "$data" >/dev/null
cd "$lists"

. "$here/bench/timed.sh"

echo "51 lists, $(cat ./*.txt | wc -c) bytes; $runs runs each"
echo "start a program (true):            $(timed /bin/true)"
echo "read the lists (cat *.txt):        $(timed cat ./*.txt)"
echo "every station (kavorn-find ''):    $(timed "$build/bin/kavorn-find" '')"
echo "one call sign (kavorn-find wbrc):  $(timed "$build/bin/kavorn-find" wbrc)"
echo "10 nearest (--near 38.89,-77.03):  $(timed "$build/bin/kavorn-find" --near 38.89,-77.03)"
echo "all by distance (--within 20000):  $(timed "$build/bin/kavorn-find" --near 38.89,-77.03 --within 20000)"
