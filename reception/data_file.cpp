/*
 * Reads a file whole and takes its text apart into lines and numbers. Lines are views into the
 * caller's text, not copies, so that text must outlive them unchanged.
 */
#include "reception/data_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace reception {

std::optional<std::string> read_data_file(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    // fread returns 0 at the end and on a failure alike; ferror tells them apart, and must be
    // asked before the file is closed.
    bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    return text;
}

std::string_view take_line(std::string_view& rest) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string line_fault(const std::string& path, size_t line, const std::string& what) {
    return path + ": line " + std::to_string(line) + ": " + what;
}

std::optional<double> parse_number(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" ends early and is refused.
    // "inf" and "nan" do convert, and fail as not finite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace reception
