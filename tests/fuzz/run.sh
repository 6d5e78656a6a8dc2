#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a while,
# starting from its seeds, then prints how many inputs each one ran.
#
#   tests/fuzz/run.sh [SECONDS [TARGET...]]     default: 60 seconds, every target
#
# Corpora grow in build-fuzz/corpus/<target> (kept between runs); a crashing
# input is left in build-fuzz/crashes/<target> and the script fails.  Put a
# crash found this way into the target's fixtures/ once it is fixed.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
shift || true
build=${KAVORN_FUZZ_BUILD:-$top/build-fuzz}

# The first clang++ that builds a libFuzzer program.
pick_clang() {
  local c
  for c in clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14; do
    command -v "$c" >/dev/null || continue
    if echo '#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' |
      "$c" -std=c++20 -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
      echo "$c"
      return 0
    fi
  done
  return 1
}
cxx=$(pick_clang) || { echo "fuzz: no clang++ that builds libFuzzer programs" >&2; exit 1; }
cc=${cxx/clang++/clang}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$top"/tests/fuzz/*/; do
    [ -f "$dir/CMakeLists.txt" ] && targets+=("$(basename "$dir")")
  done
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DKAVORN_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

failed=0
printf '%-20s %12s %10s\n' target executions per-second
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t crashes=$build/crashes/$t log=$build/fuzz-$t.log
  mkdir -p "$corpus" "$crashes"
  # -timeout: an input that takes this long counts as a hang.
  if ! "$build/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$corpus" "$top/tests/fuzz/$t/fixtures" >"$log" 2>&1; then
    failed=1
    echo "$t: FAILED, see $log and $crashes" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-20s %12s %10s\n' "$t" "${runs:-?}" "${rate:-?}"
done
exit $failed
