// Files for the sound tests: a folder of the test's own (tests run in
// parallel), whole-file reads, WAV parsing.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

struct Wav {
    bool valid = false;
    uint32_t rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

// A canonical PCM WAV as a reader takes it: the lengths it declares, no
// more, must be in the file.
inline Wav parse_wav(const std::vector<uint8_t>& b) {
    Wav w;
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || le16(b, 20) != 1)
        return w;
    size_t at = 12;
    uint32_t data_size = 0;
    size_t data_at = 0;
    while (at + 8 <= b.size()) {
        std::string id(b.begin() + at, b.begin() + at + 4);
        uint32_t size = le32(b, at + 4);
        if (id == "fmt ") {
            w.channels = le16(b, at + 10);
            w.rate = le32(b, at + 12);
            w.bits = le16(b, at + 22);
        } else if (id == "data") {
            data_size = size;
            data_at = at + 8;
            break;
        }
        at += 8 + size;
    }
    if (data_at == 0 || data_at + data_size > b.size() || le32(b, 4) + 8 > b.size()) return w;
    for (size_t i = 0; i + 1 < data_size; i += 2) w.samples.push_back(int16_t(le16(b, data_at + i)));
    w.valid = true;
    return w;
}

}  // namespace sound_test
