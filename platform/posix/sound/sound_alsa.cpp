// A square wave through ALSA.  libasound is loaded at run time, so the
// program runs where it is missing; its header still gives every function
// its type, so the compiler checks each call.  ALSA's own pacing is not relied on
// (some devices have none): the fast ticks set the pace and the device is
// kept a little ahead; between runs of the player it simply runs dry.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <errno.h>
#include <time.h>

#include "platform/tone/sound_schedule.h"
#include "platform/posix/sound/sinks.h"
#include "platform/tone/sound_square.h"

namespace posix {

namespace {

using Pcm = snd_pcm_t;
using HwParams = snd_pcm_hw_params_t;
using SwParams = snd_pcm_sw_params_t;
using Frames = snd_pcm_uframes_t;
using SignedFrames = snd_pcm_sframes_t;

// Each pointer has the type of the function it is looked up as.
struct Alsa {
    decltype(&snd_lib_error_set_handler) lib_error_set_handler;
    decltype(&snd_strerror) strerror;
    decltype(&snd_pcm_open) open;
    decltype(&snd_pcm_close) close;
    decltype(&snd_pcm_hw_params_malloc) hw_params_malloc;
    decltype(&snd_pcm_hw_params_free) hw_params_free;
    decltype(&snd_pcm_hw_params_any) hw_params_any;
    decltype(&snd_pcm_hw_params_set_access) hw_params_set_access;
    decltype(&snd_pcm_hw_params_set_format) hw_params_set_format;
    decltype(&snd_pcm_hw_params_set_channels) hw_params_set_channels;
    decltype(&snd_pcm_hw_params_set_rate) hw_params_set_rate;
    decltype(&snd_pcm_hw_params_set_buffer_size_near) hw_params_set_buffer_size_near;
    decltype(&snd_pcm_hw_params_set_period_size_near) hw_params_set_period_size_near;
    decltype(&snd_pcm_hw_params) hw_params;
    decltype(&snd_pcm_sw_params_malloc) sw_params_malloc;
    decltype(&snd_pcm_sw_params_free) sw_params_free;
    decltype(&snd_pcm_sw_params_current) sw_params_current;
    decltype(&snd_pcm_sw_params_set_start_threshold) sw_params_set_start_threshold;
    decltype(&snd_pcm_sw_params) sw_params;
    decltype(&snd_pcm_prepare) prepare;
    decltype(&snd_pcm_state) state;
    decltype(&snd_pcm_delay) delay;
    decltype(&snd_pcm_writei) writei;
};

Alsa alsa;
bool loaded;
Pcm* pcm;
std::string device;
tone::SquareWave wave;
bool rendered_before;
uint64_t first_tick;
// Frames kept queued ahead of the fast ticks: room for a late wake-up.
Frames lead;

constexpr Frames buffer_frames = tone::sample_rate / 10;  // 100 ms
constexpr Frames period_frames = tone::sample_rate / 40;  // 25 ms
constexpr Frames wanted_lead = tone::sample_rate / 50;    // 20 ms

void quiet(const char*, int, const char*, int, const char*, ...) {}

template <typename F>
bool find(void* lib, F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    return fn != nullptr;
}

bool load(std::string& why) {
    if (loaded) return true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        why = "alsa: libasound.so.2 cannot be loaded";
        return false;
    }
    Alsa& a = alsa;
    bool ok = find(lib, a.lib_error_set_handler, "snd_lib_error_set_handler") &&
              find(lib, a.strerror, "snd_strerror") && find(lib, a.open, "snd_pcm_open") &&
              find(lib, a.close, "snd_pcm_close") && find(lib, a.hw_params_malloc, "snd_pcm_hw_params_malloc") &&
              find(lib, a.hw_params_free, "snd_pcm_hw_params_free") &&
              find(lib, a.hw_params_any, "snd_pcm_hw_params_any") &&
              find(lib, a.hw_params_set_access, "snd_pcm_hw_params_set_access") &&
              find(lib, a.hw_params_set_format, "snd_pcm_hw_params_set_format") &&
              find(lib, a.hw_params_set_channels, "snd_pcm_hw_params_set_channels") &&
              find(lib, a.hw_params_set_rate, "snd_pcm_hw_params_set_rate") &&
              find(lib, a.hw_params_set_buffer_size_near, "snd_pcm_hw_params_set_buffer_size_near") &&
              find(lib, a.hw_params_set_period_size_near, "snd_pcm_hw_params_set_period_size_near") &&
              find(lib, a.hw_params, "snd_pcm_hw_params") && find(lib, a.sw_params_malloc, "snd_pcm_sw_params_malloc") &&
              find(lib, a.sw_params_free, "snd_pcm_sw_params_free") &&
              find(lib, a.sw_params_current, "snd_pcm_sw_params_current") &&
              find(lib, a.sw_params_set_start_threshold, "snd_pcm_sw_params_set_start_threshold") &&
              find(lib, a.sw_params, "snd_pcm_sw_params") && find(lib, a.prepare, "snd_pcm_prepare") &&
              find(lib, a.state, "snd_pcm_state") && find(lib, a.delay, "snd_pcm_delay") &&
              find(lib, a.writei, "snd_pcm_writei");
    if (!ok) {
        dlclose(lib);
        why = "alsa: libasound.so.2 lacks the functions needed";
        return false;
    }
    // ALSA's own complaints would land on the user's screen.
    alsa.lib_error_set_handler(quiet);
    loaded = true;
    return true;
}

// 48 kHz mono 16-bit, exactly: the samples are made for that rate.
int configure(Frames& buffer) {
    HwParams* hw = nullptr;
    int err = alsa.hw_params_malloc(&hw);
    if (err < 0) return err;
    Frames period = period_frames;
    int dir = 0;
    buffer = buffer_frames;
    if ((err = alsa.hw_params_any(pcm, hw)) >= 0 &&
        (err = alsa.hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) >= 0 &&
        (err = alsa.hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE)) >= 0 &&
        (err = alsa.hw_params_set_channels(pcm, hw, 1)) >= 0 &&
        (err = alsa.hw_params_set_rate(pcm, hw, tone::sample_rate, 0)) >= 0 &&
        (err = alsa.hw_params_set_buffer_size_near(pcm, hw, &buffer)) >= 0 &&
        (err = alsa.hw_params_set_period_size_near(pcm, hw, &period, &dir)) >= 0)
        err = alsa.hw_params(pcm, hw);
    alsa.hw_params_free(hw);
    if (err < 0) return err;
    lead = buffer / 2 < wanted_lead ? buffer / 2 : wanted_lead;
    SwParams* sw = nullptr;
    if ((err = alsa.sw_params_malloc(&sw)) < 0) return err;
    if ((err = alsa.sw_params_current(pcm, sw)) >= 0 &&
        (err = alsa.sw_params_set_start_threshold(pcm, sw, lead)) >= 0)
        err = alsa.sw_params(pcm, sw);
    alsa.sw_params_free(sw);
    return err;
}

bool device_failed(const char* what, int err) {
    host::sound_trouble("alsa: device \"" + device + "\" " + what + ": " + alsa.strerror(err));
    return false;
}

// What does not fit is dropped: the device is then far enough ahead.
SignedFrames write_frames(const int16_t* samples, Frames count) {
    SignedFrames n;
    do n = alsa.writei(pcm, samples, count);
    while (n == -EINTR);
    return n == -EAGAIN ? 0 : n;
}

bool write_silence(Frames count) {
    int16_t silence[tone::max_tick_samples] = {};
    while (count > 0) {
        Frames part = count < tone::max_tick_samples ? count : tone::max_tick_samples;
        SignedFrames n = write_frames(silence, part);
        if (n < 0) return device_failed("failed", int(n));
        if (n == 0) break;
        count -= Frames(n);
    }
    return true;
}

// Ready to play again with `lead` frames queued, whatever state the last
// run left the device in.
bool restart() {
    snd_pcm_state_t state = alsa.state(pcm);
    if (state == SND_PCM_STATE_SETUP || state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SUSPENDED) {
        int err = alsa.prepare(pcm);
        if (err < 0) return device_failed("cannot restart", err);
    }
    SignedFrames queued = 0;
    if (alsa.state(pcm) != SND_PCM_STATE_RUNNING || alsa.delay(pcm, &queued) < 0 || queued < 0) queued = 0;
    return Frames(queued) >= lead || write_silence(lead - Frames(queued));
}

bool alsa_open(std::string_view arg, std::string& why) {
    if (!load(why)) return false;
    device = arg.empty() ? "default" : std::string(arg);
    int err = alsa.open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        pcm = nullptr;
        why = "alsa: device \"" + device + "\": " + alsa.strerror(err);
        return false;
    }
    Frames buffer = 0;
    if ((err = configure(buffer)) < 0) {
        why = "alsa: device \"" + device + "\" does not take 48 kHz 16-bit mono: " + alsa.strerror(err);
        alsa.close(pcm);
        pcm = nullptr;
        return false;
    }
    wave = tone::SquareWave{};
    rendered_before = false;
    return true;
}

// The device's timeline is the fast-tick grid counted from the first run.
bool alsa_run_begin(uint64_t tick) {
    if (!rendered_before) first_tick = tick;
    rendered_before = true;
    wave.tick = tick - first_tick;
    wave.divisor = 0;
    return restart();
}

bool alsa_render(uint64_t tick, uint32_t divisor) {
    int16_t samples[tone::max_tick_samples];
    wave.tick = tick - first_tick;
    Frames count = tone::square_render_tick(wave, divisor, samples);
    SignedFrames n = write_frames(samples, count);
    if (n == -EPIPE || n == -ESTRPIPE) {
        // Fell behind the device: start it again, a little ahead.
        if (!restart()) return false;
        n = write_frames(samples, count);
    }
    return n >= 0 || device_failed("failed", int(n));
}

bool alsa_run_end() { return true; }

// What is still queued is let play out, for a bounded time, before the
// device is closed.
void alsa_close() {
    if (!pcm) return;
    for (int waits = 0; waits < 10 && alsa.state(pcm) == SND_PCM_STATE_RUNNING; waits++) {
        SignedFrames queued = 0;
        if (alsa.delay(pcm, &queued) < 0 || queued <= 0) break;
        timespec pause{0, long(queued) * (1000000000 / long(tone::sample_rate))};
        if (pause.tv_nsec > 999999999) pause.tv_nsec = 999999999;
        nanosleep(&pause, nullptr);
    }
    alsa.close(pcm);
    pcm = nullptr;
}

}  // namespace

const host::SoundSink alsa_sink{"alsa", alsa_open, alsa_run_begin, alsa_render, alsa_run_end, alsa_close};

}  // namespace posix
