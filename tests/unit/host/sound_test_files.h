// Files for the sound tests: a folder of the test's own (tests run in
// parallel), whole-file reads, the WAV reader of the end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/tone/sound_schedule.h"
#include "platform/tone/sound_square.h"
#include "tests/e2e/sound_analysis.h"

namespace sound_test {

inline std::string make_folder() {
    std::string pattern = testing::TempDir() + "kavorn-sound-XXXXXX";
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    return pattern;
}

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The samples of a sequence of speaker states, one fast tick each, from
// fast tick `tick` of a sink's own timeline.
inline std::vector<int16_t> samples_of(const std::vector<uint32_t>& divisors, uint64_t tick = 0) {
    tone::SquareWave wave;
    wave.tick = tick;
    std::vector<int16_t> out;
    for (uint32_t d : divisors) {
        int16_t part[tone::max_tick_samples];
        size_t n = tone::square_render_tick(wave, d, part);
        out.insert(out.end(), part, part + n);
    }
    return out;
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

using sound_analysis::parse_wav;
using sound_analysis::Wav;

}  // namespace sound_test
