// A square wave through ALSA.  libasound is loaded at run time, so the
// program runs where it is missing.  ALSA's own pacing is not relied on
// (some devices have none): the fast ticks set the pace and the device is
// kept a little ahead; between runs of the player it simply runs dry.
#include <dlfcn.h>
#include <errno.h>
#include <time.h>

#include "platform/tone/sound_schedule.h"
#include "platform/posix/sound/sound_sink.h"
#include "platform/tone/sound_square.h"

namespace posix {

namespace {

struct Pcm;
struct HwParams;
struct SwParams;
using Frames = unsigned long;
using SignedFrames = long;
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

// Stable ABI values.
constexpr int stream_playback = 0;
constexpr int open_nonblock = 1;
constexpr int access_rw_interleaved = 3;
constexpr int format_s16_le = 2;
constexpr int state_setup = 1;
constexpr int state_running = 3;
constexpr int state_xrun = 4;
constexpr int state_suspended = 7;

struct Alsa {
    int (*lib_error_set_handler)(ErrorHandler);
    const char* (*strerror)(int);
    int (*open)(Pcm**, const char*, int, int);
    int (*close)(Pcm*);
    int (*hw_params_malloc)(HwParams**);
    void (*hw_params_free)(HwParams*);
    int (*hw_params_any)(Pcm*, HwParams*);
    int (*hw_params_set_access)(Pcm*, HwParams*, int);
    int (*hw_params_set_format)(Pcm*, HwParams*, int);
    int (*hw_params_set_channels)(Pcm*, HwParams*, unsigned);
    int (*hw_params_set_rate)(Pcm*, HwParams*, unsigned, int);
    int (*hw_params_set_buffer_size_near)(Pcm*, HwParams*, Frames*);
    int (*hw_params_set_period_size_near)(Pcm*, HwParams*, Frames*, int*);
    int (*hw_params)(Pcm*, HwParams*);
    int (*sw_params_malloc)(SwParams**);
    void (*sw_params_free)(SwParams*);
    int (*sw_params_current)(Pcm*, SwParams*);
    int (*sw_params_set_start_threshold)(Pcm*, SwParams*, Frames);
    int (*sw_params)(Pcm*, SwParams*);
    int (*prepare)(Pcm*);
    int (*state)(Pcm*);
    int (*delay)(Pcm*, SignedFrames*);
    SignedFrames (*writei)(Pcm*, const void*, Frames);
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
        (err = alsa.hw_params_set_access(pcm, hw, access_rw_interleaved)) >= 0 &&
        (err = alsa.hw_params_set_format(pcm, hw, format_s16_le)) >= 0 &&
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
    sound_trouble("alsa: device \"" + device + "\" " + what + ": " + alsa.strerror(err));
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
    int state = alsa.state(pcm);
    if (state == state_setup || state == state_xrun || state == state_suspended) {
        int err = alsa.prepare(pcm);
        if (err < 0) return device_failed("cannot restart", err);
    }
    SignedFrames queued = 0;
    if (alsa.state(pcm) != state_running || alsa.delay(pcm, &queued) < 0 || queued < 0) queued = 0;
    return Frames(queued) >= lead || write_silence(lead - Frames(queued));
}

bool alsa_open(std::string_view arg, std::string& why) {
    if (!load(why)) return false;
    device = arg.empty() ? "default" : std::string(arg);
    int err = alsa.open(&pcm, device.c_str(), stream_playback, open_nonblock);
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
    for (int waits = 0; waits < 10 && alsa.state(pcm) == state_running; waits++) {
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

const SoundSink alsa_sink{"alsa", alsa_open, alsa_run_begin, alsa_render, alsa_run_end, alsa_close};

}  // namespace posix
