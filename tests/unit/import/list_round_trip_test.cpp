// The lists the importer writes, read back the way the viewer reads them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tools/import/list_writer.h"
#include "tools/import/state_table.h"
#include "tools/view/list_file.h"

namespace {

// Out of order on purpose, with two ORCHARD BEND stations so that the channel has to decide
// between them. KLONGCAL fills the city, ERP and HAAT columns to their last character: 22, 8 and
// 6. Tests pick entries by index, 1 for that wide station and 0 for a lone one, so keep the order
// when adding more.
std::vector<import::Station> sample()
{
    return {
        {"WQKA-CD", 31, "ORCHARD BEND", "15", "0", "33-04-09N", "86-44-59W"},
        {"KLONGCAL", 2, "TUSCALOOSA/NORTHPORT X", "1000.008", "-290.5", "33-04-12N", "179-59-59W"},
        {"WQKV-TV", 22, "ORCHARD BEND", "750", "388.2", "33-04-12N", "86-45-11W"},
        {"WZRB", 8, "MAPLE FALLS, ETC.", "0.008", "-14", "31-23-00N", "86-00-00W"},
    };
}

// Splits at each CR-LF and drops the pair, so "A\r\n\r\nB\r\n" gives "A", "" and "B", with no
// empty line after the last pair. Empty text gives no lines. A lone CR or LF does not split and
// stays inside its line, where the caller can look for it.
std::vector<std::string> crlf_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR-LF: " << text.substr(start);
        // EXPECT_NE records the failure but goes on, and the fatal ASSERT form cannot be used in a
        // function that returns a value. Without this break, npos + 2 would wrap round to 1 and
        // the loop would scan the same text for ever.
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(ListFile, StationsSortedByCityThenChannel)
{
    std::vector<import::Station> stations = sample();
    import::sort_stations(stations);
    std::vector<std::string> calls;
    for (const auto& s : stations)
        calls.push_back(s.call);
    // Channel 22 comes before 31 within ORCHARD BEND although the call WQKA-CD would sort before
    // WQKV-TV, so an order by city and call would fail here.
    EXPECT_EQ(calls, (std::vector<std::string>{"WZRB", "WQKV-TV", "WQKA-CD", "KLONGCAL"}));
}

TEST(ListFile, ReadsBackAsTopRowsAndBottom)
{
    const import::StateList& alabama = import::state_lists()[0];
    std::vector<import::Station> stations = sample();
    import::sort_stations(stations);
    std::string text = import::list_file_text(alabama, stations);

    std::vector<std::string> lines = crlf_lines(text);
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
        // A bare CR or LF passes through crlf_lines unsplit, so this is the check that catches
        // mixed line ends.
        EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blank: " << line;
    }

    view::ListFile list = view::parse_list(text);
    ASSERT_EQ(list.top.size(), 3u);
    EXPECT_EQ(list.top[0], "Alabama television stations");
    EXPECT_EQ(list.top[1], import::list_headings());
    EXPECT_TRUE(view::is_ruler(list.top[2]));
    // Must be fatal: the loop below indexes list.rows by the station count and would read past the
    // end of a shorter list.
    ASSERT_EQ(list.rows.size(), stations.size());
    for (size_t i = 0; i < stations.size(); ++i)
        EXPECT_EQ(list.rows[i], import::station_line(stations[i]));
    // The ruler that closes the rows belongs to the bottom, not to the rows, and the count is the
    // only line after it.
    EXPECT_EQ(list.bottom, (std::vector<std::string>{import::list_ruler(), "4 stations"}));
}

TEST(ListFile, ValuesStandUnderTheirHeadings)
{
    std::string headings = import::list_headings();
    std::string line = import::station_line(sample()[1]);
    // Spelled out in full so that a change of any column width shows up here. The widths are 9, 2,
    // 22, 8, 6, 9 and 10 with two blanks between columns, 78 in all, which leaves two to spare
    // under the limit of 80. Call and city stand at the left of their columns, the other values at
    // the right.
    EXPECT_EQ(headings, "CALL       CH  CITY OF LICENSE           ERP kW  HAAT m   LATITUDE   LONGITUDE");
    EXPECT_EQ(line,     "KLONGCAL    2  TUSCALOOSA/NORTHPORT X  1000.008  -290.5  33-04-12N  179-59-59W");
    EXPECT_EQ(import::list_ruler().size(), line.size());
}

TEST(ListFile, EmptyListSaysHowToFillIt)
{
    const import::StateList& dc = import::state_lists()[8];
    std::string text = import::list_file_text(dc, {});
    view::ListFile list = view::parse_list(text);
    ASSERT_EQ(list.top.size(), 3u);
    EXPECT_EQ(list.top[0], "Dist. of Columbia television stations");
    EXPECT_TRUE(list.rows.empty());
    // Ruler, count and at least one line of help; a list with stations ends at the count.
    ASSERT_GE(list.bottom.size(), 3u);
    EXPECT_EQ(list.bottom[0], import::list_ruler());
    EXPECT_EQ(list.bottom[1], "0 stations");
    EXPECT_NE(text.find("kavorn-import"), std::string::npos);
    for (const auto& line : crlf_lines(text))
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(ListFile, StationLinesReadBackAsTheirStations)
{
    for (const import::Station& s : sample()) {
        import::Station back;
        std::string error;
        ASSERT_TRUE(import::read_station_line(import::station_line(s), back, error)) << error;
        // ERP and HAAT are compared as text, so "0.008" must come back digit for digit. The sample
        // also has cities with blanks, a comma and a slash, which must not be taken for the end of
        // the city.
        EXPECT_EQ(std::tie(back.call, back.channel, back.city, back.erp_kw, back.haat_m,
                           back.latitude, back.longitude),
                  std::tie(s.call, s.channel, s.city, s.erp_kw, s.haat_m, s.latitude, s.longitude));
    }
}

// A line typed by hand need not stand under the headings: the values are
// taken in order, the city being what lies between channel and ERP.
TEST(ListFile, StationLineTypedOutOfColumn)
{
    import::Station s;
    std::string error;
    ASSERT_TRUE(import::read_station_line("KNEW 7 LITTLE  ROCK 0.5 -3 34-44-00N 92-17-00W", s, error))
        << error;
    EXPECT_EQ(s.call, "KNEW");
    EXPECT_EQ(s.channel, 7);
    // Both blanks survive, so the city has to be cut out of the line as it stands; joining its
    // words again with single blanks would fail.
    EXPECT_EQ(s.city, "LITTLE  ROCK");
    EXPECT_EQ(s.erp_kw, "0.5");
    EXPECT_EQ(s.haat_m, "-3");
    EXPECT_EQ(s.latitude, "34-44-00N");
    EXPECT_EQ(s.longitude, "92-17-00W");
}

struct BadLine {
    const char* line;
    // Part of the error is enough, so a case can give the whole text or just the words that matter
    // to it.
    const char* message;
};

class StationLineFault : public testing::TestWithParam<BadLine> {};

TEST_P(StationLineFault, SaysWhatIsWrong)
{
    import::Station s;
    std::string error;
    EXPECT_FALSE(import::read_station_line(GetParam().line, s, error)) << GetParam().line;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Columns in the messages count bytes from 1: in "WDHN 21 DO" the O is column 10, so the escape
// after it is column 11. The C2h case is a control character of two bytes, reported by its first.
// Channels 1 and 70 lie just outside the range, ERP may not be negative, and the hemisphere letter
// must be there and suit the coordinate.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationLineFault,
    testing::Values(
        BadLine{"WDHN 21 DOTHAN 1000 190.4 31-14-26N", "not a station line: it has 6 values, a station 7"},
        BadLine{"", "it has 0 values"},
        BadLine{"WDHN", "not a station line: it has 1 value, a station 7"},
        BadLine{"WDHN 21 DO\x1B[2JTHAN 1000 190.4 31-14-26N 85-18-43W",
                "not a station line: it holds a control character (1Bh) at column 11"},
        BadLine{"WDHN 21 DOTHAN\xC2\x9B 1000 190.4 31-14-26N 85-18-43W",
                "not a station line: it holds a control character (C2h) at column 15"},
        BadLine{"WDHN 21 DOTHAN 1000 190.4 31-14-26N 85-18-43W\x07", "control character (07h) at column 46"},
        BadLine{"WDHN 1 DOTHAN 1000 190.4 31-14-26N 85-18-43W", "the channel \"1\" is not a number from 2 to 69"},
        BadLine{"WDHN 70 DOTHAN 1000 190.4 31-14-26N 85-18-43W", "channel \"70\""},
        BadLine{"WDHN x DOTHAN 1000 190.4 31-14-26N 85-18-43W", "channel \"x\""},
        BadLine{"WDHN 21 DOTHAN lots 190.4 31-14-26N 85-18-43W", "the ERP \"lots\""},
        BadLine{"WDHN 21 DOTHAN -5 190.4 31-14-26N 85-18-43W", "the ERP \"-5\""},
        BadLine{"WDHN 21 DOTHAN 1000 high 31-14-26N 85-18-43W", "the HAAT \"high\""},
        BadLine{"WDHN 21 DOTHAN 1000 190.4 31-14-26W 85-18-43W", "the latitude \"31-14-26W\""},
        BadLine{"WDHN 21 DOTHAN 1000 190.4 31-14-26N 85-18-43", "the longitude \"85-18-43\""}));

// A value of megabytes is named by its first few dozen characters.
TEST(ListFile, LongValueCutInTheMessage)
{
    import::Station s;
    std::string error;
    // The long run is the fifth of seven values, so the count is right and the line gets as far as
    // the HAAT check.
    EXPECT_FALSE(import::read_station_line("WDHN 21 DOTHAN 1000 " + std::string(10 << 20, 'x') +
                                               " 31-14-26N 85-18-43W",
                                           s, error));
    EXPECT_EQ(error, "the HAAT \"" + std::string(40, 'x') + "...\" is not a number");
}

TEST(ListFile, OneStationIsSingular)
{
    std::string text = import::list_file_text(import::state_lists()[50], {sample()[0]});
    // Reading the last line also shows that nothing follows the count once a list has a station.
    EXPECT_EQ(view::parse_list(text).bottom.back(), "1 station");
}

}  // namespace
