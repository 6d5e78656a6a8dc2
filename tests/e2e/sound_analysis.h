// Reading back what the speaker played: a WAV file's samples, and where the
// tones of a known schedule of fast ticks begin, their pitch and length,
// measured from the samples alone.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace sound_analysis {

constexpr uint64_t timer_hz = 1193182;
constexpr uint64_t fast_tick_counts = 2048;
constexpr uint64_t sample_rate = 48000;

// The alarm: six tones of 64 fast ticks, back to back.
constexpr uint32_t alarm_divisors[] = {5965, 15909, 5965, 23863, 4772, 23863};
constexpr uint64_t alarm_tone_ticks = 64;

inline uint64_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | b[at + size_t(i)];
    return v;
}

struct Wav {
    bool valid = false;
    uint32_t rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

// A PCM WAV as a reader takes it: what its lengths declare must be there.
inline Wav parse_wav(const std::vector<uint8_t>& b) {
    Wav w;
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE" || le(b, 4, 4) + 8 > b.size())
        return w;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
        uint64_t size = le(b, at + 4, 4);
        if (id == "fmt " && at + 24 <= b.size()) {
            if (le(b, at + 8, 2) != 1) return w;  // PCM only
            w.channels = uint32_t(le(b, at + 10, 2));
            w.rate = uint32_t(le(b, at + 12, 4));
            w.bits = uint32_t(le(b, at + 22, 2));
        } else if (id == "data") {
            if (at + 8 + size > b.size() || w.bits != 16) return w;
            for (size_t i = 0; i + 1 < size; i += 2) w.samples.push_back(int16_t(le(b, at + 8 + i, 2)));
            w.valid = true;
            return w;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

// First sample of fast tick j, counted from the first tick of the run.
inline uint64_t tick_sample(uint64_t j) { return j * fast_tick_counts * sample_rate / timer_hz; }

// The timer's square wave, high for the first half of each period.
inline bool ideal_high(uint64_t i, uint32_t divisor) {
    return i * timer_hz / (uint64_t(divisor) * sample_rate / 2) % 2 == 0;
}

struct Tone {
    uint32_t divisor;
    uint64_t expected_start;  // where the schedule puts it, in samples
    uint64_t start;           // where it was found
    uint64_t length;          // samples, up to the next tone or the silence
    double hertz;             // from the spacing of its zero crossings
    double exact_hertz;
    int crossings;
};

struct Analysis {
    bool found = false;
    uint64_t first = 0;  // the first sample that sounds
    std::vector<Tone> tones;
};

// How many of `window` samples from `at` match a tone of `divisor` that
// begins there.
inline uint64_t matches(const std::vector<int16_t>& s, uint64_t at, uint32_t divisor, uint64_t window) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < window && at + i < s.size(); i++)
        n += (s[at + i] > 0) == ideal_high(i, divisor) && s[at + i] != 0;
    return n;
}

// Each tone's start is found where a wave of its pitch beginning there fits
// the samples best, near where the schedule says, and its end where the next
// tone begins or the silence after the last one.
inline Analysis analyse(const std::vector<int16_t>& s, const std::vector<uint32_t>& divisors, uint64_t tone_ticks) {
    Analysis a;
    while (a.first < s.size() && s[a.first] == 0) a.first++;
    if (a.first == s.size() || divisors.empty()) return a;
    constexpr uint64_t search = 200;
    for (size_t k = 0; k < divisors.size(); k++) {
        Tone t{};
        t.divisor = divisors[k];
        t.expected_start = a.first + tick_sample(k * tone_ticks);
        uint64_t window = tick_sample(tone_ticks) / 2;
        uint64_t best = 0, best_score = 0;
        uint64_t from = t.expected_start > search ? t.expected_start - search : 0;
        for (uint64_t at = from; at <= t.expected_start + search; at++) {
            uint64_t score = matches(s, at, t.divisor, window);
            bool closer = score == best_score && std::llabs(int64_t(at - t.expected_start)) <
                                                     std::llabs(int64_t(best - t.expected_start));
            if (score > best_score || closer) best = at, best_score = score;
        }
        t.start = best;
        a.tones.push_back(t);
    }
    for (size_t k = 0; k < a.tones.size(); k++) {
        Tone& t = a.tones[k];
        uint64_t end = t.start;
        if (k + 1 < a.tones.size())
            end = a.tones[k + 1].start;
        else
            while (end < s.size() && s[end] != 0) end++;
        t.length = end > t.start ? end - t.start : 0;
        // The pitch from the crossings' spacing: whole half periods only.
        uint64_t first_crossing = 0, last_crossing = 0;
        for (uint64_t i = t.start + 1; i < end; i++) {
            if ((s[i] > 0) == (s[i - 1] > 0)) continue;
            if (t.crossings++ == 0) first_crossing = i;
            last_crossing = i;
        }
        double seconds = double(last_crossing - first_crossing) / sample_rate;
        t.hertz = t.crossings > 1 ? (t.crossings - 1) / 2.0 / seconds : 0;
        t.exact_hertz = double(timer_hz) / t.divisor;
    }
    a.found = true;
    return a;
}

}  // namespace sound_analysis
