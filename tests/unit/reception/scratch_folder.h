// A folder of the test's own under the system's temporary folder, removed
// with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace reception_test {

struct ScratchFolder {
    std::filesystem::path path;

    ScratchFolder() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("kavorn-reception-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string name() const { return path.string(); }

    void write(const std::string& file, std::string_view text) const {
        std::filesystem::path where = path / file;
        std::filesystem::create_directories(where.parent_path());
        std::ofstream(where, std::ios::binary) << text;
    }
};

// The whole of a file, as it is.
inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace reception_test
