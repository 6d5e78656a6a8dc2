#!/bin/sh
# kavorn-find over all 2,028 stations beside a plain read of the same 51
# lists, so the search's own cost shows apart from starting a program and
# reading the files; then over lists a hundred times as long (each station
# line written 100 times), where its time should grow as cat's does and
# its memory not at all, since it keeps only what it prints; and the
# reception near a place beside cat of the lists and data it reads.  Run
# by hand:
#   bench/find_speed.sh [BUILD_DIR] [RUNS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-50}
data=$(echo "$here"/data/fcc-tv-stations-*.csv)
for program in kavorn-find kavorn-import; do
    [ -x "$build/bin/$program" ] || { echo "no $build/bin/$program: build first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (Debian: the time package)" >&2; exit 1; }
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
mkdir "$lists/1"
"$build/bin/kavorn-import" -o "$lists/1" "$data" >/dev/null
mkdir "$lists/100"
for list in "$lists"/1/*.txt; do
    # Every line between the two rulers a hundred times.
    awk '/^-----/ { rulers++; print; next } rulers == 1 { for (i = 0; i < 100; i++) print; next } { print }' \
        "$list" >"$lists/100/${list##*/}"
done
find="$build/bin/kavorn-find"

. "$here/bench/timed.sh"

# Peak resident memory of one run, from GNU time.
peak() { /usr/bin/time -f '%M kB' "$@" 2>&1 >/dev/null | tail -1; }

cd "$lists/1"
echo "51 lists, $(cat ./*.txt | wc -c) bytes; $runs runs each"
echo "start a program (true):            $(timed /bin/true)"
echo "read the lists (cat *.txt):        $(timed cat ./*.txt)"
echo "every station (kavorn-find ''):    $(timed "$find" '')"
echo "one call sign (kavorn-find wbrc):  $(timed "$find" wbrc)"
echo "10 nearest (--near 38.89,-77.03):  $(timed "$find" --near 38.89,-77.03)"
echo "all by distance (--within 20000):  $(timed "$find" --near 38.89,-77.03 --within 20000)"
echo "peak memory, 10 nearest:           $(peak "$find" --near 38.89,-77.03)"

# The reception near Manhattan: every station within 300 km of ZIP 10001
# (about 150), beside cat of what it reads whole: the lists, the FCC's list
# (for DA), the six curve tables and the magnetic model.  The ZIP points are
# left out of cat: kavorn-find reads a few small pieces of that file, not
# all of it.
datadir="$here/data"
echo "near 10001 within 300 km: $("$find" --near 10001 --within 300 --csv | tail -n +2 | wc -l) stations"
echo "read what it reads (cat):          $(timed cat ./*.txt "$data" "$datadir"/fcc-curves/*.csv "$datadir"/wmm/WMM.COF)"
echo "--near 10001 --within 300:         $(timed "$find" --near 10001 --within 300)"
echo "the same with --csv:               $(timed "$find" --near 10001 --within 300 --csv)"

cd "$lists/100"
runs=$(( (runs + 9) / 10 ))
echo "the lists 100 times, $(cat ./*.txt | wc -c) bytes; $runs runs each"
echo "read the lists (cat *.txt):        $(timed cat ./*.txt)"
echo "one call sign (kavorn-find wbrc):  $(timed "$find" wbrc)"
echo "10 nearest (--near 38.89,-77.03):  $(timed "$find" --near 38.89,-77.03)"
echo "within 50 km of WBRC's tower:      $(timed "$find" --near WBRC --within 50)"
echo "peak memory, cat:                  $(peak cat ./*.txt)"
echo "peak memory, 10 nearest:           $(peak "$find" --near 38.89,-77.03)"
echo "peak memory, one call sign:        $(peak "$find" wbrc)"
