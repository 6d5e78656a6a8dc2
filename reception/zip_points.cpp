#include "reception/zip_points.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "reception/data_file.h"

namespace reception {

namespace {

constexpr const char* points_file = "/zcta/us-zcta-2021.csv";
constexpr std::string_view points_header = "zcta,latitude,longitude\n";

// Longer than any line of the file ("99929,-14.123456,-170.123456" and
// its line end), so that one read from inside a line reaches the next.
constexpr size_t longest_line = 64;

// Below this many bytes the search reads the rest and walks its lines.
constexpr long walk_within = 4096;

bool is_zip(std::string_view text) {
    if (text.size() != 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

struct PointsFile {
    std::string path;
    std::FILE* file = nullptr;
    std::string& error;

    ~PointsFile() {
        if (file) std::fclose(file);
    }

    // Up to `count` bytes from `offset`; none, with the reason, on a
    // failed read.
    std::optional<std::string> read(long offset, size_t count) {
        std::string bytes(count, '\0');
        if (std::fseek(file, offset, SEEK_SET) != 0) {
            error = path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        size_t got = std::fread(bytes.data(), 1, count, file);
        if (std::ferror(file)) {
            error = path + ": cannot be read";
            return std::nullopt;
        }
        bytes.resize(got);
        return bytes;
    }

    std::nullopt_t garbled(long offset) {
        error = path + ": the line at byte " + std::to_string(offset) +
                " is not a ZIP code and its point (the file is damaged)";
        return std::nullopt;
    }
};

// "NNNNN,latitude,longitude" without its line end.
bool parse_line(std::string_view line, std::string_view& zip, ZipPoint& point) {
    size_t first = line.find(',');
    size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    if (second == std::string_view::npos) return false;
    zip = line.substr(0, first);
    std::optional<double> latitude = parse_number(line.substr(first + 1, second - first - 1));
    std::optional<double> longitude = parse_number(line.substr(second + 1));
    if (!is_zip(zip) || !latitude || !longitude || *latitude < -90 || *latitude > 90 || *longitude < -180 ||
        *longitude > 180)
        return false;
    point = {*latitude, *longitude};
    return true;
}

}  // namespace

std::optional<ZipPoint> find_zip_point(const std::string& data_folder, std::string_view zip, std::string& error) {
    error.clear();
    if (!is_zip(zip)) return std::nullopt;
    PointsFile points{data_folder + points_file, nullptr, error};
    points.file = std::fopen(points.path.c_str(), "rb");
    if (!points.file) {
        error = points.path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (std::fseek(points.file, 0, SEEK_END) != 0) {
        error = points.path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    long size = std::ftell(points.file);
    if (size < 0) {
        error = points.path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> header = points.read(0, points_header.size());
    if (!header) return std::nullopt;
    if (*header != points_header) {
        error = points.path + ": its first line is not \"zcta,latitude,longitude\"";
        return std::nullopt;
    }
    // A file cut short ends inside a line: its last point could be wrong.
    std::optional<std::string> last = points.read(size - 1, 1);
    if (!last) return std::nullopt;
    if (*last != "\n") {
        error = points.path + ": the file ends inside a line (it has been cut short)";
        return std::nullopt;
    }

    // The lines that start in [low, high) hold the code, if it is there;
    // low is always a line's start.
    long low = long(points_header.size()), high = size;
    ZipPoint point;
    std::string_view found;
    while (high - low > walk_within) {
        long middle = low + (high - low) / 2;
        std::optional<std::string> bytes = points.read(middle - 1, 2 * longest_line);
        if (!bytes) return std::nullopt;
        size_t end = bytes->find('\n');
        if (end == std::string::npos) return points.garbled(middle);
        long start = middle + long(end);  // the first line that starts at middle or after
        if (start >= high) {
            high = middle;
            continue;
        }
        size_t line_end = bytes->find('\n', end + 1);
        if (line_end == std::string::npos) return points.garbled(start);
        if (!parse_line(std::string_view(*bytes).substr(end + 1, line_end - end - 1), found, point))
            return points.garbled(start);
        if (found == zip) return point;
        if (found < zip)
            low = start + long(line_end - end);
        else
            high = start;
    }
    // `high` may fall inside a line: read on to its end.
    std::optional<std::string> rest = points.read(low, size_t(high - low) + longest_line);
    if (!rest) return std::nullopt;
    std::string_view lines = *rest;
    long offset = low;
    while (offset < high) {
        size_t end = lines.find('\n');
        if (end == std::string_view::npos) return points.garbled(offset);
        if (!parse_line(lines.substr(0, end), found, point)) return points.garbled(offset);
        if (found == zip) return point;
        if (found > zip) break;
        lines.remove_prefix(end + 1);
        offset += long(end + 1);
    }
    return std::nullopt;
}

}  // namespace reception
