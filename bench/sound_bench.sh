#!/bin/sh
# The sound path measured: the alarm's pitches, lengths and tone starts as
# the WAV sink and ALSA (its file plugin over a null device) record them,
# and the real length of a 3 s pause with the main thread's wake-ups during
# it, while the alarm plays.  Run by hand:
#
#     bench/sound_bench.sh [BUILD_DIR]      (default: build)
#
# Expected: every start error 0, lengths 109.8 ms, the pause 2.97-3.02 s
# with at most one wake-up per clock tick (55).  KAVORN_BENCH_DEVICE=alsa
# also plays the alarm on the machine's own default sound device.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target sound_alarm >/dev/null
driver=$(find "$build" -type f -name sound_alarm -perm -u+x | head -n 1)
[ -n "$driver" ] || { echo "sound_alarm not built in $build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== WAV sink"
KAVORN_SOUND="wav:$work/alarm.wav" "$driver" pause 3
"$driver" analyse "$work/alarm.wav"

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
