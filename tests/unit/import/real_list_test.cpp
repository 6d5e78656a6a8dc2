// The FCC's own list, as the project ships it in data/.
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

const fs::path fcc_list = FCC_LIST;

std::string read_text(const fs::path& p)
{
    // Binary mode keeps CR-LF as it is on platforms that would turn it into LF; the check of line
    // ends below depends on that.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RealList, FiftyOneStatesAnd2028Stations)
{
    ASSERT_TRUE(fs::is_regular_file(fcc_list)) << fcc_list;
    import::Imported imported = import::read_station_list(read_text(fcc_list));
    // Stations in the territories are not in this figure: the 3 + 38 + 5 = 46 of them are counted
    // apart on the next line.
    EXPECT_EQ(imported.stations, 2028);
    EXPECT_EQ(imported.territories, (std::map<std::string, long>{{"GU", 3}, {"PR", 38}, {"VI", 5}}));
    // Menu numbers start at 1 and the lists at 0, hence the - 1; District of Columbia, number 9,
    // is therefore lists[8] below.
    for (const auto& s : import::state_lists())
        EXPECT_FALSE(imported.lists[s.number - 1].empty()) << s.state;

    std::set<std::string> dc;
    for (const auto& station : imported.lists[8])
        dc.insert(station.call);
    EXPECT_EQ(dc, (std::set<std::string>{"WJLA-TV", "WUSA", "WETA-TV", "WHUT-TV", "WRC-TV", "WTTG"}));
}

TEST(RealList, WrittenListsReadBackWithTheirCounts)
{
    ASSERT_TRUE(fs::is_regular_file(fcc_list)) << fcc_list;
    // The random number keeps test runs going on at the same time out of each other's folder.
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
        // Exactly a ruler and the count; the help text of an empty list would make it longer.
        ASSERT_EQ(list.bottom.size(), 2u);
        EXPECT_EQ(list.bottom[1], std::to_string(list.rows.size()) + " stations");
        for (const auto& row : list.rows)
            EXPECT_LE(row.size(), 80u) << row;
        // The first LF must belong to the first CR-LF pair, so a file with bare LF line ends
        // fails.
        EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
        total += list.rows.size();
        ++files;
    }
    EXPECT_EQ(files, 51u);
    EXPECT_EQ(total, 2028u);
    // Counting all entries, not just the expected names, also finds anything the writer left
    // beside the 51 lists.
    size_t entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(entries, 51u) << "temporary files left behind";
    fs::remove_all(dir);
}

}  // namespace
