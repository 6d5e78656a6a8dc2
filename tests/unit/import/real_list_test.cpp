// The FCC's own list, when the shared data folder beside the project holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "tools/import/import_lists.h"
#include "tools/import/state_table.h"
#include "tools/view/list_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path fcc_list = fs::path(SHARED_DATA_DIR) / "fcc-tv-stations-2017.csv";

std::string read_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RealList : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(fcc_list))
            GTEST_SKIP() << "no " << fcc_list;
    }
};

TEST_F(RealList, FiftyOneStatesAnd2028Stations)
{
    import::Imported imported = import::read_station_list(read_text(fcc_list));
    EXPECT_EQ(imported.stations, 2028);
    EXPECT_EQ(imported.territories, (std::map<std::string, long>{{"GU", 3}, {"PR", 38}, {"VI", 5}}));
    for (const auto& s : import::state_lists())
        EXPECT_FALSE(imported.lists[s.number - 1].empty()) << s.state;

    std::set<std::string> dc;
    for (const auto& station : imported.lists[8])
        dc.insert(station.call);
    EXPECT_EQ(dc, (std::set<std::string>{"WJLA-TV", "WUSA", "WETA-TV", "WHUT-TV", "WRC-TV", "WTTG"}));
}

TEST_F(RealList, WrittenListsReadBackWithTheirCounts)
{
    fs::path dir = fs::path(testing::TempDir()) / ("kavorn-real-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    import::write_lists(dir, import::read_station_list(read_text(fcc_list)));

    size_t total = 0, files = 0;
    for (const auto& s : import::state_lists()) {
        SCOPED_TRACE(s.stem);
        std::string text = read_text(dir / (std::string(s.stem) + ".txt"));
        view::ListFile list = view::parse_list(text);
        ASSERT_EQ(list.top.size(), 3u);
        EXPECT_EQ(list.top[0], std::string(s.state) + " television stations");
        ASSERT_EQ(list.bottom.size(), 2u);
        EXPECT_EQ(list.bottom[1], std::to_string(list.rows.size()) + " stations");
        for (const auto& row : list.rows)
            EXPECT_LE(row.size(), 80u) << row;
        EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
        total += list.rows.size();
        ++files;
    }
    EXPECT_EQ(files, 51u);
    EXPECT_EQ(total, 2028u);
    size_t entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(entries, 51u) << "temporary files left behind";
    fs::remove_all(dir);
}

}  // namespace
