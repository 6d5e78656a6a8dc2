// A square wave through waveOut, 48 kHz mono 16-bit.  The fast ticks set the
// pace, as with ALSA: each tick's exact samples go into blocks that are queued
// on the device, which is kept a little ahead; between runs of the player it
// simply runs dry.
#include <windows.h>

#include <string>

#include "platform/host/sound_sink.h"
#include "platform/tone/sound_schedule.h"
#include "platform/tone/sound_square.h"
#include "platform/win32/sound/sinks.h"

namespace {

constexpr DWORD block_samples = tone::sample_rate / 100;  // 10 ms
constexpr int block_count = 16;                           // 160 ms of room
constexpr int lead_blocks = 2;  // silence queued ahead when a run starts on a dry device
constexpr int close_wait_ms = 1000;

// The open device and the blocks it plays in turn.
struct Device {
    HWAVEOUT handle;
    WAVEHDR headers[block_count];
    int16_t blocks[block_count][block_samples];
    int current;    // the block being filled
    DWORD filling;  // samples in it
} device;

// The square wave on the device's timeline: the fast-tick grid counted
// from the first run.
struct Timeline {
    tone::SquareWave wave;
    bool rendered_before;
    uint64_t first_tick;
} timeline;

std::string error_text(MMRESULT error) {
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(error, text, sizeof text) != MMSYSERR_NOERROR) return "error " + std::to_string(error);
    return text;
}

bool queued(int i) { return (device.headers[i].dwFlags & WHDR_INQUEUE) != 0; }

int blocks_queued() {
    int n = 0;
    for (int i = 0; i < block_count; ++i) n += queued(i);
    return n;
}

bool submit() {
    MMRESULT r = waveOutWrite(device.handle, &device.headers[device.current], sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
        host::sound_trouble("waveout: the device failed: " + error_text(r));
        return false;
    }
    device.current = (device.current + 1) % block_count;
    device.filling = 0;
    return true;
}

// What does not fit is dropped: the device is then far enough ahead.
bool append(const int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (device.filling == 0 && queued(device.current)) return true;
        device.blocks[device.current][device.filling++] = samples[i];
        if (device.filling == block_samples && !submit()) return false;
    }
    return true;
}

// The block being filled goes out, its rest silent.
bool submit_partial() {
    if (device.filling == 0) return true;
    while (device.filling < block_samples) device.blocks[device.current][device.filling++] = 0;
    return submit();
}

bool waveout_open(std::string_view, std::string& why) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = tone::sample_rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = tone::sample_rate * 2;
    MMRESULT r = waveOutOpen(&device.handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (r != MMSYSERR_NOERROR) {
        device.handle = nullptr;
        why = "waveout: " + error_text(r);
        return false;
    }
    for (int i = 0; i < block_count; ++i) {
        device.headers[i] = WAVEHDR{};
        device.headers[i].lpData = reinterpret_cast<LPSTR>(device.blocks[i]);
        device.headers[i].dwBufferLength = sizeof device.blocks[i];
        waveOutPrepareHeader(device.handle, &device.headers[i], sizeof(WAVEHDR));
    }
    device.current = 0;
    device.filling = 0;
    timeline.wave = tone::SquareWave{};
    timeline.rendered_before = false;
    return true;
}

bool waveout_run_begin(uint64_t tick) {
    if (!timeline.rendered_before) timeline.first_tick = tick;
    timeline.rendered_before = true;
    timeline.wave.tick = tick - timeline.first_tick;
    timeline.wave.divisor = 0;
    if (blocks_queued() > 0) return true;
    static const int16_t silence[block_samples] = {};
    for (int i = 0; i < lead_blocks; ++i)
        if (!append(silence, block_samples)) return false;
    return true;
}

bool waveout_render(uint64_t tick, uint32_t divisor) {
    int16_t samples[tone::max_tick_samples];
    timeline.wave.tick = tick - timeline.first_tick;
    size_t count = tone::square_render_tick(timeline.wave, divisor, samples);
    return append(samples, count);
}

bool waveout_run_end() { return submit_partial(); }

// What is still queued is let play out, for a bounded time, before the
// device is closed.
void waveout_close() {
    if (device.handle == nullptr) return;
    submit_partial();
    for (int waited = 0; blocks_queued() > 0 && waited < close_wait_ms; waited += 10) Sleep(10);
    waveOutReset(device.handle);
    for (WAVEHDR& h : device.headers) waveOutUnprepareHeader(device.handle, &h, sizeof(WAVEHDR));
    waveOutClose(device.handle);
    device.handle = nullptr;
}

}  // namespace

namespace win32 {

const host::SoundSink waveout_sink{"waveout",      waveout_open,    waveout_run_begin,
                                   waveout_render, waveout_run_end, waveout_close};

}  // namespace win32
