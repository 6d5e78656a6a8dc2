#!/bin/sh
# The menu soaked with random keys at its prompt (the end-to-end soak test,
# longer): keys typed, the menu's peak resident memory (target: under 8 MB)
# and the time it took.  Run by hand:
#
#     bench/soak.sh [KEYS [BUILD_DIR [SEED]]]     (default: 200000 keys, build, seed 1)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
keys=${1:-200000}
build=$(cd "${2:-$top/build}" && pwd)
seed=${3:-1}
cmake --build "$build" --target e2e_tests >/dev/null
start=$(date +%s.%N)
out=$(KAVORN_SOAK_KEYS=$keys KAVORN_SOAK_SEED=$seed \
      "$build/tests/e2e/e2e_tests" --gtest_filter='Soak.*' 2>&1) || { echo "$out"; exit 1; }
end=$(date +%s.%N)
line=$(echo "$out" | grep '^soak:')
echo "$line"
echo "$line" | awk -v start="$start" -v end="$end" '{
  t = end - start
  for (i = 1; i <= NF; ++i) {
    if ($(i + 1) == "keys") keys = $i
    if ($i == "VmHWM") peak = $(i + 1)
  }
  printf "keys typed:         %d\n", keys
  printf "peak resident:      %d kB (%s the 8 MB target)\n", peak, peak < 8192 ? "under" : "OVER"
  printf "time:               %.2f s (%.0f keys per second, redraws and checks included)\n", t, keys / t
}'
