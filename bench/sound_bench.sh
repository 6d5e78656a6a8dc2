#!/bin/sh
# The sound path measured: the alarm's pitches, lengths and tone starts as
# the WAV sink and ALSA (its file plugin over a null device) record them,
# and the real length of a 3 s pause with the main thread's wake-ups during
# it, while the alarm plays.  Run by hand:
#
#     bench/sound_bench.sh [BUILD_DIR]      (default: build)
#
# Expected: every start error 0, lengths 109.8 ms, the pauses 2.97-3.02 s
# (the longest when begun just after a tick) with at most one wake-up per
# clock tick (55).  KAVORN_BENCH_DEVICE=alsa
# also plays the alarm on the machine's own default sound device.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target sound_alarm >/dev/null
driver=$build/tests/e2e/sound_alarm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== WAV sink"
KAVORN_SOUND="wav:$work/alarm.wav" "$driver" pause 3
"$driver" analyse "$work/alarm.wav"

echo "== 3 s pauses begun early, half way and late in a clock tick"
for phase in 0.1 0.5 0.9; do
    printf 'phase %s: ' "$phase"
    KAVORN_SOUND=off "$driver" pause 3 "$phase" | head -n 1
done

echo "== ALSA through the file plugin"
cat >"$work/alsa.conf" <<'CONF'
pcm.!default {
    type file
    slave.pcm { type null }
    file { @func getenv vars [ ALSA_CAPTURE_FILE ] default "alsa-capture.wav" }
    format "wav"
}
CONF
ALSA_CONFIG_PATH="$work/alsa.conf" ALSA_CAPTURE_FILE="$work/capture.wav" KAVORN_SOUND=alsa "$driver" pause 3
"$driver" analyse "$work/capture.wav"

if [ "${KAVORN_BENCH_DEVICE:-}" = alsa ]; then
    echo "== ALSA on this machine's default device"
    KAVORN_SOUND=alsa "$driver" pause 3
fi
