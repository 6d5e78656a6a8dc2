// The polar chart's geometry, its text escaping and its all-or-nothing write.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tools/find/polar_chart.h"
#include "tools/import/shown_text.h"

namespace fs = std::filesystem;

namespace {

// Reads the bytes as they are, with no newline translation. A file that cannot be opened gives an
// empty string.
std::string read_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The step is the smallest round one, 1 km or more, that reaches the farthest station in five
// rings, and the count is the fewest rings that do. For 12.6 km, five rings of 2.5 reach only
// 12.5, so the step is 5 and three rings reach 15.
TEST(PolarChart, RingsAreRoundStepsReachingTheFarthestInFiveOrFewer)
{
    struct Case {
        double farthest, step;
        int count;
    } cases[] = {
        {0, 1, 1},     {0.4, 1, 1},    {3, 1, 3},     {5, 1, 5},         {5.1, 2, 3},
        {10, 2, 5},    {10.5, 2.5, 5}, {12.6, 5, 3},  {25, 5, 5},        {80, 20, 4},
        {100, 20, 5},  {120, 25, 5},   {126, 50, 3},  {299.9, 100, 3},   {300, 100, 3},
        {1300, 500, 3}, {-1, 1, 1},    {NAN, 1, 1},   {INFINITY, 1, 1},
    };
    for (const Case& c : cases) {
        find::RingScale scale = find::ring_scale(c.farthest);
        EXPECT_EQ(scale.step_km, c.step) << c.farthest;
        EXPECT_EQ(scale.count, c.count) << c.farthest;
        // Infinity cannot be reached and NaN compares false with everything, so these two are
        // checked only for the single 1 km ring they fall back to, as a negative distance does.
        if (std::isfinite(c.farthest)) {
            EXPECT_GE(scale.outer_km(), c.farthest) << c.farthest;
        }
    }
}

TEST(PolarChart, BearingsRunClockwiseFromNorthUp)
{
    find::ChartFrame frame = find::chart_frame(120);
    // Five rings of 25 km. The table below is written in parts of this 125, so a different scale
    // would make its figures meaningless; hence the ASSERT.
    ASSERT_EQ(frame.outer_km, 125);
    double cx = frame.centre.x, cy = frame.centre.y, r = frame.radius;
    // SVG's y grows downwards, so north is cy - r. Half the distance, 62.5 km, is half the radius,
    // 360 degrees is north again, and at 45 degrees both offsets are r / sqrt(2). A station
    // without a bearing goes to the centre whatever its distance, as the one at 30 km shows.
    struct Case {
        double km;
        std::optional<double> bearing;
        double x, y;
    } cases[] = {
        {125, 0, cx, cy - r},         {125, 90, cx + r, cy},         {125, 180, cx, cy + r},
        {125, 270, cx - r, cy},       {62.5, 360, cx, cy - r / 2},   {62.5, 90, cx + r / 2, cy},
        {125, 45, cx + r / std::sqrt(2), cy - r / std::sqrt(2)},     {0, std::nullopt, cx, cy},
        {30, std::nullopt, cx, cy},
    };
    for (const Case& c : cases) {
        find::ChartPoint p = find::chart_point(frame, c.km, c.bearing);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.km << " km at " << c.bearing.value_or(-1);
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.km << " km at " << c.bearing.value_or(-1);
    }
}

TEST(PolarChart, TextIsEscapedAndWhatXmlCannotHoldReplaced)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // A well-formed but refused character becomes one U+FFFD, however many bytes it has: C2 85
    // gives one. Malformed UTF-8 gives one for each byte: the surrogate ED A0 80 gives three. Tab,
    // newline and DEL are replaced although XML allows them. The NUL case needs its length of 5,
    // or the string would end at the NUL, and the literal with "BEC" is split because \x89BEC
    // would be read as one hex escape.
    struct Case {
        std::string text, escaped;
    } cases[] = {
        {"WBRC", "WBRC"},
        {"A&B <C> \"D\" 'E'", "A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos;"},
        {"]]>", "]]&gt;"},
        {"K\x1b[2J", "K" + fffd + "[2J"},
        {"tab\there\nnl", "tab" + fffd + "here" + fffd + "nl"},
        {std::string("nul\0x", 5), "nul" + fffd + "x"},
        {"del\x7f", "del" + fffd},
        {"c1 \xC2\x85 alone \x85", "c1 " + fffd + " alone " + fffd},
        {"bad \xFF\xFE end", "bad " + fffd + fffd + " end"},
        {"cut \xE2\x82", "cut " + fffd + fffd},
        {"overlong \xC0\xAF", "overlong " + fffd + fffd},
        {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd},
        {"nonchar \xEF\xBF\xBF \xEF\xBF\xBE", "nonchar " + fffd + " " + fffd},
        {"QU\xC3\x89" "BEC \xE2\x80\x94 \xF0\x9F\x93\xBA", "QU\xC3\x89" "BEC \xE2\x80\x94 \xF0\x9F\x93\xBA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find::xml_escaped(c.text), c.escaped) << import::shown(c.text);
}

TEST(PolarChart, TakesANearReportsPlaceAndRows)
{
    find::NearReport report;
    report.kind = find::PlaceKind::zip_code;
    report.place = "78701";
    report.latitude = 30.27;
    report.longitude = -97.74;
    report.date = {2027, 3, 4};
    report.why_no_declination = "";
    report.declination_deg = 3.9;
    // The cells are found by these names, so the lambda below has to give its 17 cells in the same
    // order.
    report.columns = {"km", "miles", "bearing", "call", "channel", "city", "state", "erp_kw", "haat_m",
                      "magnetic_bearing", "band", "field_50_dbu", "field_90_dbu", "threshold_dbu",
                      "margin_db", "reception", "directional"};
    // Takes just the cells that the chart's stations are checked against; the others are blank or
    // fixed.
    auto row = [](const char* km, const char* bearing, const char* call, const char* channel,
                  const char* reception, const char* directional) {
        return std::vector<std::string>{km, "", bearing, call, channel, "AUSTIN", "TX", "1000", "300",
                                        "", "UHF", "", "", "", "", reception, directional};
    };
    // An empty bearing is a station at the place itself. K<X> must come through unescaped here, as
    // escaping belongs to the drawing.
    report.rows = {row("0.0", "", "KXAN-TV", "36", "strong", "no"),
                   row("12.5", "270.0", "KVUE", "33", "moderate", "yes"),
                   row("301.2", "45.5", "K<X>", "7", "none", "no")};
    find::ChartPlace place = find::chart_place(report);
    EXPECT_EQ(place.name, "ZIP 78701");
    EXPECT_EQ(place.latitude, 30.27);
    EXPECT_EQ(place.longitude, -97.74);
    // Month and day are padded to two digits.
    EXPECT_EQ(place.date, "2027-03-04");
    EXPECT_EQ(place.declination, 3.9);

    std::vector<find::ChartStation> stations = find::chart_stations(report);
    // An ASSERT, as the loop below indexes three stations.
    ASSERT_EQ(stations.size(), 3u);
    using R = reception::Reception;
    struct Want {
        std::string call;
        int channel;
        double km;
        std::optional<double> bearing;
        R reception;
        bool directional;
    } want[] = {{"KXAN-TV", 36, 0, std::nullopt, R::strong, false},
                {"KVUE", 33, 12.5, 270.0, R::moderate, true},
                {"K<X>", 7, 301.2, 45.5, R::none, false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stations[i].call, want[i].call);
        EXPECT_EQ(stations[i].channel, want[i].channel);
        EXPECT_EQ(stations[i].km, want[i].km);
        EXPECT_EQ(stations[i].bearing, want[i].bearing);
        EXPECT_EQ(stations[i].reception, want[i].reception);
        EXPECT_EQ(stations[i].directional, want[i].directional);
    }

    // The other way round: a place given by call sign is named as that station's site, and a
    // report without a declination hands on its reason.
    report.kind = find::PlaceKind::call_sign;
    report.place = "KVUE";
    report.declination_deg.reset();
    report.why_no_declination = "2031-01-01 is outside the magnetic model's years";
    place = find::chart_place(report);
    EXPECT_EQ(place.name, "KVUE's site");
    EXPECT_FALSE(place.declination);
    EXPECT_EQ(place.no_declination, report.why_no_declination);
}

class ChartFile : public testing::Test {
protected:
    // The random number keeps test runs at the same time out of each other's folders.
    fs::path work = fs::path(testing::TempDir()) / ("kavorn-chart-" + std::to_string(std::random_device()()));
    void SetUp() override { fs::create_directories(work); }
    void TearDown() override { fs::remove_all(work); }
    // Lists files and folders alike, in no set order; the tests expect a single name, so nothing
    // is sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(work))
            found.push_back(e.path().filename().string());
        return found;
    }
};

TEST_F(ChartFile, IsWrittenWholeOverWhatWasThere)
{
    fs::path chart = work / "chart.svg";
    // The unnamed stream closes at the end of the statement, so the old text is on disk before the
    // chart is written. Being longer, it would leave its tail behind if the file were overwritten
    // without being cut.
    std::ofstream(chart, std::ios::binary) << "an older chart, much longer than the new one";
    std::string error;
    ASSERT_TRUE(find::write_chart(chart.string(), "<svg/>\n", error)) << error;
    EXPECT_EQ(read_text(chart), "<svg/>\n");
    // Nothing else may remain beside the chart, such as a temporary file.
    EXPECT_EQ(names(), std::vector<std::string>{"chart.svg"});
}

TEST_F(ChartFile, AFailureSaysWhereAndWhyAndLeavesNothing)
{
    // The first target is an existing folder; the second lies in a folder that does not exist and
    // must not be created.
    fs::create_directory(work / "folder");
    struct Case {
        fs::path target;
        std::string said;
    } cases[] = {
        {work / "folder", "it is a folder"},
        {work / "missing" / "chart.svg", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(find::write_chart(c.target.string(), "<svg/>\n", error)) << c.target;
        // The message names the target as it was given, then the reason: the system's own text for
        // the folder that is not there.
        EXPECT_NE(error.find("cannot write the chart to " + c.target.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    EXPECT_EQ(names(), std::vector<std::string>{"folder"});
    // The chart must not have been put inside the folder that had its name.
    EXPECT_TRUE(fs::is_empty(work / "folder"));
}

}  // namespace
