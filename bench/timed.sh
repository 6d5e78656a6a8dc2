# Milliseconds a run of a command takes, the mean of $runs runs, from the
# shell's own clock.  Sourced by the benchmarks that time whole programs.
timed() {
    start=$(date +%s.%N)
    i=0
    while [ $i -lt "$runs" ]; do "$@" >/dev/null; i=$((i + 1)); done
    end=$(date +%s.%N)
    echo "$start $end" | awk -v n="$runs" '{ printf "%.2f ms", ($2 - $1) * 1000 / n }'
}
