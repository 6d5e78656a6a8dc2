// The lists the importer writes, read back the way the viewer reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/import/list_writer.h"
#include "tools/import/state_table.h"
#include "tools/view/list_file.h"

namespace {

std::vector<import::Station> sample()
{
    return {
        {"WQKA-CD", 31, "ORCHARD BEND", "15", "0", "33-04-09N", "86-44-59W"},
        {"KLONGCAL", 2, "TUSCALOOSA/NORTHPORT X", "1000.008", "-290.5", "33-04-12N", "179-59-59W"},
        {"WQKV-TV", 22, "ORCHARD BEND", "750", "388.2", "33-04-12N", "86-45-11W"},
        {"WZRB", 8, "MAPLE FALLS, ETC.", "0.008", "-14", "31-23-00N", "86-00-00W"},
    };
}

std::vector<std::string> crlf_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR-LF: " << text.substr(start);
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
        EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blank: " << line;
    }

    view::ListFile list = view::parse_list(text);
    ASSERT_EQ(list.top.size(), 3u);
    EXPECT_EQ(list.top[0], "Alabama television stations");
    EXPECT_EQ(list.top[1], import::list_headings());
    EXPECT_TRUE(view::is_ruler(list.top[2]));
    ASSERT_EQ(list.rows.size(), stations.size());
    for (size_t i = 0; i < stations.size(); ++i)
        EXPECT_EQ(list.rows[i], import::station_line(stations[i]));
    EXPECT_EQ(list.bottom, (std::vector<std::string>{import::list_ruler(), "4 stations"}));
}

TEST(ListFile, ValuesStandUnderTheirHeadings)
{
    std::string headings = import::list_headings();
    std::string line = import::station_line(sample()[1]);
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
    ASSERT_GE(list.bottom.size(), 3u);
    EXPECT_EQ(list.bottom[0], import::list_ruler());
    EXPECT_EQ(list.bottom[1], "0 stations");
    EXPECT_NE(text.find("kavorn-import"), std::string::npos);
    for (const auto& line : crlf_lines(text))
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(ListFile, OneStationIsSingular)
{
    std::string text = import::list_file_text(import::state_lists()[50], {sample()[0]});
    EXPECT_EQ(view::parse_list(text).bottom.back(), "1 station");
}

}  // namespace
