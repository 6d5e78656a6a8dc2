// The exact samples into a WAV file.  The file is valid at every moment: its
// length fields are brought up to date after each batch of samples, so a
// run cut short by a signal leaves a playable file.
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/sound_sink.h"
#include "platform/machine.h"
#include "platform/tone/sound_schedule.h"
#include "platform/tone/sound_square.h"

namespace host {

namespace {

constexpr uint32_t header_bytes = 44;
constexpr uint32_t riff_size_at = 4;
constexpr uint32_t data_size_at = 40;
// The RIFF length field holds everything after its first 8 bytes.
constexpr uint64_t most_data_bytes = 0xFFFFFFFFu - (header_bytes - 8);
// Silence between two runs of the player is cut to about a second (whole
// fast ticks, so the samples stay on the tick schedule): a long session
// makes a small file, yet separate tones stay apart.
constexpr uint64_t longest_gap_ticks = machine::timer_hz / machine::fast_tick_counts;
// Samples are written about once a clock tick.
constexpr size_t batch_bytes = 32 * 82 * 2;

std::FILE* file = nullptr;
std::string path;
tone::SquareWave wave;
bool rendered_before;
uint64_t last_tick;
uint64_t data_bytes;
std::vector<uint8_t> pending;

void put16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

// The file is never handed to a program we start.
#if defined(_WIN32)
std::FILE* create(const std::string& name, std::string&) { return std::fopen(name.c_str(), "wbN"); }
bool seek(uint64_t at) { return _fseeki64(file, int64_t(at), SEEK_SET) == 0; }
#else
// Opened without waiting: a fifo that nobody reads (or a device that is
// not ready) would hold the program in open(2), beyond every signal.  Only
// a file or a device is written, and never waited on: a write that would
// wait fails, and the sound with it.
std::FILE* create(const std::string& name, std::string& refused) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat st {};
    if (fd < 0 && errno == ENXIO && stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) errno = 0;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)))) {
        close(fd);
        fd = -1;
        errno = 0;
    }
    if (fd < 0) {
        if (errno == 0) refused = "not a file or a device";
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) close(fd);
    return f;
}
bool seek(uint64_t at) { return fseeko(file, off_t(at), SEEK_SET) == 0; }
#endif

// Written through to the file at once: what is on disk is always whole.
bool write_all(const uint8_t* bytes, size_t size, uint64_t at) {
    return seek(at) && std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0;
}

bool fail(const char* what) {
    sound_trouble("wav: " + path + ": " + what + (errno ? std::string(": ") + std::strerror(errno) : ""));
    return false;
}

bool write_lengths() {
    uint8_t field[4];
    put32(field, uint32_t(data_bytes + header_bytes - 8));
    if (!write_all(field, 4, riff_size_at)) return false;
    put32(field, uint32_t(data_bytes));
    return write_all(field, 4, data_size_at);
}

// Samples first, then the lengths that take them in.
bool flush() {
    if (pending.empty()) return true;
    errno = 0;
    if (data_bytes + pending.size() > most_data_bytes) return fail("the file is full (4 GiB)");
    if (!write_all(pending.data(), pending.size(), header_bytes + data_bytes)) return fail("write failed");
    data_bytes += pending.size();
    pending.clear();
    if (!write_lengths()) return fail("write failed");
    return true;
}

void append_tick(uint32_t divisor) {
    int16_t samples[tone::max_tick_samples];
    size_t count = tone::square_render_tick(wave, divisor, samples);
    for (size_t i = 0; i < count; i++) {
        uint8_t le[2];
        put16(le, uint16_t(samples[i]));
        pending.insert(pending.end(), le, le + 2);
    }
}

bool wav_open(std::string_view arg, std::string& why) {
    path = std::string(arg);
    if (path.empty()) {
        why = "wav: name the file, as wav:PATH";
        return false;
    }
    errno = 0;
    std::string refused;
    file = create(path, refused);
    if (file == nullptr) {
        why = "wav: " + path + ": " + (refused.empty() ? std::strerror(errno) : refused);
        return false;
    }
    uint8_t header[header_bytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(header + 16, 16);  // format chunk size
    put16(header + 20, 1);   // PCM
    put16(header + 22, 1);   // mono
    put32(header + 24, tone::sample_rate);
    put32(header + 28, tone::sample_rate * 2);  // bytes per second
    put16(header + 32, 2);                // bytes per frame
    put16(header + 34, 16);               // bits per sample
    memcpy(header + 36, "data", 4);
    wave = tone::SquareWave{};
    rendered_before = false;
    data_bytes = 0;
    pending.clear();
    if (!write_all(header, header_bytes, 0) || !write_lengths()) {
        why = "wav: " + path + ": write failed: " + std::strerror(errno);
        std::fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

bool wav_run_begin(uint64_t tick) {
    if (!rendered_before) return true;
    uint64_t gap = tick > last_tick + 1 ? tick - last_tick - 1 : 0;
    if (gap > longest_gap_ticks) gap = longest_gap_ticks;
    for (uint64_t i = 0; i < gap; i++) append_tick(0);
    return true;
}

bool wav_render(uint64_t tick, uint32_t divisor) {
    append_tick(divisor);
    rendered_before = true;
    last_tick = tick;
    return pending.size() < batch_bytes || flush();
}

bool wav_run_end() { return flush(); }

void wav_close() {
    if (file == nullptr) return;
    flush();
    std::fclose(file);
    file = nullptr;
}

}  // namespace

const SoundSink wav_sink{"wav", wav_open, wav_run_begin, wav_render, wav_run_end, wav_close};

}  // namespace host
