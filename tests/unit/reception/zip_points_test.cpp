// The ZIP code points: every one in the shipped file found by the search
// as the file writes it, the codes between them not found, and damaged
// copies told by name.
#include "reception/zip_points.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/reception/scratch_folder.h"

using namespace reception;

namespace {

// Looks up ZIP codes in the shipped point file and in damaged copies of it, and tells three
// results apart: a point found, no point with an empty error, and no point with an error naming
// the file. The shipped text is read once and serves both as the list of expected answers and as
// raw material for the damage. Each damaged text gets a data folder of its own.
const std::string& shipped_points() {
    static std::string text = reception_test::file_text(std::string(KAVORN_DATA_DIR) + "/zcta/us-zcta-2021.csv");
    return text;
}

double number(std::string_view text) {
    double value = 0;
    // from_chars ignores the locale and rounds to the nearest double, so the result can be
    // compared exactly. Text it can't read leaves the 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string five_digits(int code) {
    char text[16];
    // The padding matters for low codes: 600 must be looked up as "00600".
    std::snprintf(text, sizeof text, "%05d", code);
    return text;
}

// A data folder of its own holding `text` as its ZIP points.
struct DamagedCopy {
    // Held as a member so that the file lasts as long as this object and goes with it.
    reception_test::ScratchFolder folder;
    explicit DamagedCopy(const std::string& text) { folder.write("zcta/us-zcta-2021.csv", text); }
};

}  // namespace

TEST(ZipPoints, KnownPlaces) {
    struct Case {
        const char* zip;
        double latitude, longitude;
    } cases[] = {
        {"78701", 30.270569, -97.742589},   // Austin, Texas
        {"10001", 40.75065, -73.997293},    // Manhattan
        {"00601", 18.180555, -66.749961},   // the first line
        {"99929", 56.221499, -131.923588},  // the last line
    };
    for (const Case& c : cases) {
        std::string error = "left over";
        std::optional<ZipPoint> p = find_zip_point(KAVORN_DATA_DIR, c.zip, error);
        ASSERT_TRUE(p.has_value()) << c.zip << ": " << error;
        EXPECT_EQ(p->latitude, c.latitude) << c.zip;
        EXPECT_EQ(p->longitude, c.longitude) << c.zip;
        EXPECT_EQ(error, "");
    }
}

TEST(ZipPoints, EveryPointOfTheFileIsFoundAndNothingBetweenThem) {
    std::istringstream in(shipped_points());
    std::string line;
    std::getline(in, line);
    // Below every code, so the gap before the first line is probed too: 601 leads to a lookup of
    // "00600". A first code of 0 would not lead to a lookup of -1.
    int previous = -1;
    size_t points = 0;
    std::string error;
    while (std::getline(in, line)) {
        std::string_view l = line;
        size_t first = l.find(','), second = l.find(',', first + 1);
        std::string zip(l.substr(0, first));
        std::optional<ZipPoint> p = find_zip_point(KAVORN_DATA_DIR, zip, error);
        ASSERT_TRUE(p.has_value()) << zip << ": " << error;
        ASSERT_EQ(p->latitude, number(l.substr(first + 1, second - first - 1))) << zip;
        ASSERT_EQ(p->longitude, number(l.substr(second + 1))) << zip;
        int code = std::stoi(zip);
        // Strictly greater, so a repeated code fails as well as one out of order.
        ASSERT_GT(code, previous) << "the file is sorted by ZIP code";
        // The code just before this one, when the file lacks it.
        if (code - 1 > previous) {
            // Absent codes must give an empty error, or a caller would take a gap for a damaged
            // file. For neighbours such as 601 and 602 this is skipped, as 601 has just been
            // found.
            ASSERT_FALSE(find_zip_point(KAVORN_DATA_DIR, five_digits(code - 1), error)) << code - 1;
            ASSERT_EQ(error, "") << code - 1;
        }
        previous = code;
        ++points;
    }
    // Guards against a shortened file, for which the loop would simply check fewer lines.
    EXPECT_EQ(points, 33791u);
    // Higher than the last code, 99929, so the search has to run off the end of the file cleanly.
    EXPECT_FALSE(find_zip_point(KAVORN_DATA_DIR, "99999", error));
    EXPECT_EQ(error, "");
}

TEST(ZipPoints, WhatIsNotAZipCodeHasNoPoint) {
    // The last two have the right length and would pass a lenient number parser, which accepts a
    // leading space or a sign. All five characters must be digits.
    for (const char* zip : {"", "7870", "787011", "7870a", " 8701", "-7870"}) {
        std::string error = "left over";
        EXPECT_FALSE(find_zip_point(KAVORN_DATA_DIR, zip, error)) << zip;
        EXPECT_EQ(error, "") << zip;
    }
}

TEST(ZipPoints, ADamagedFileIsToldByName) {
    const std::string& text = shipped_points();
    // The start of the first line after the middle of the file. A search that halves the file
    // lands there first, whichever code it is after.
    size_t middle_line = text.find('\n', text.size() / 2) + 1;
    std::string garbled_middle = text;
    // Five characters replace five, so no later line moves and the byte in the expected message
    // stays right.
    garbled_middle.replace(middle_line, 5, "5x012");
    // The header takes 24 bytes and the whole text 10025. Halfway between them, rounded down, is
    // 5024, the byte the message names.
    std::string no_line_ends = "zcta,latitude,longitude\n" + std::string(10000, '1') + "\n";
    // The header's 24 bytes and the first line's 27 put the bad line at byte 51. Code 00603 sorts
    // after both lines, so the search has to read it.
    std::string small_garbled = "zcta,latitude,longitude\n00601,18.180555,-66.749961\n00602,18.36,west\n";
    std::string latitude_out_of_range = "zcta,latitude,longitude\n00601,98.180555,-66.749961\n";
    // Cutting 4 bytes takes the line end and three digits, and the longitude left still reads as a
    // number. Only the missing line end betrays it, and it must be told even though 78701 lies far
    // from the cut.
    struct Case {
        const char* what;
        std::string text;
        const char* zip;
        std::string error;  // after the file's name
    } cases[] = {
        {"cut inside its last line", text.substr(0, text.size() - 4), "78701",
         ": the file ends inside a line (it has been cut short)"},
        {"cut inside its header", "zcta,lat", "78701", ": its first line is not \"zcta,latitude,longitude\""},
        {"empty", "", "78701", ": its first line is not \"zcta,latitude,longitude\""},
        {"another header", "zip,lat,lon\n00601,18.180555,-66.749961\n", "00601",
         ": its first line is not \"zcta,latitude,longitude\""},
        {"a line the search lands on garbled", garbled_middle, "78701",
         ": the line at byte " + std::to_string(middle_line) + " is not a ZIP code and its point (the file is damaged)"},
        {"no line ends to search by", no_line_ends, "78701",
         ": the line at byte 5024 is not a ZIP code and its point (the file is damaged)"},
        {"a longitude that is not a number", small_garbled, "00603",
         ": the line at byte 51 is not a ZIP code and its point (the file is damaged)"},
        {"a latitude past the pole", latitude_out_of_range, "00601",
         ": the line at byte 24 is not a ZIP code and its point (the file is damaged)"},
    };
    for (const Case& c : cases) {
        DamagedCopy copy(c.text);
        std::string error;
        EXPECT_FALSE(find_zip_point(copy.folder.name(), c.zip, error)) << c.what;
        EXPECT_EQ(error, copy.folder.name() + "/zcta/us-zcta-2021.csv" + c.error) << c.what;
    }
}

TEST(ZipPoints, AMissingFileIsToldByName) {
    reception_test::ScratchFolder folder;
    std::string error;
    EXPECT_FALSE(find_zip_point(folder.name(), "78701", error));
    EXPECT_EQ(error, folder.name() + "/zcta/us-zcta-2021.csv: No such file or directory");
    // A folder where the file should be.
    folder.write("zcta/us-zcta-2021.csv/inside", "");
    // Writing a file beneath that name makes the name itself a folder. Only the start of the
    // message is compared, since the system's reason may differ.
    EXPECT_FALSE(find_zip_point(folder.name(), "78701", error));
    EXPECT_EQ(error.rfind(folder.name() + "/zcta/us-zcta-2021.csv: ", 0), 0u) << error;
}
