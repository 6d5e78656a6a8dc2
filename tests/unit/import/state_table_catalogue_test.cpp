// The importer keeps its own copy of the menu's 51 state entries; they must
// not drift apart.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/state_catalogue.h"
#include "tools/import/state_table.h"

namespace {

TEST(StateTable, MatchesTheMenuCatalogue)
{
    auto lists = import::state_lists();
    ASSERT_EQ(lists.size(), state_catalogue.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(lists[i].state);
        EXPECT_EQ(lists[i].number, state_catalogue[i].number);
        EXPECT_STREQ(lists[i].state, state_catalogue[i].state);
        EXPECT_EQ(std::string(lists[i].stem) + ".bat", state_catalogue[i].batch_file);
    }
}

TEST(StateTable, PostalCodesAreDistinctAndFound)
{
    std::set<std::string> codes;
    for (const auto& s : import::state_lists()) {
        EXPECT_TRUE(codes.insert(s.postal).second) << s.postal;
        EXPECT_EQ(import::state_by_postal(s.postal), &s);
        EXPECT_FALSE(import::is_territory(s.postal));
    }
    for (const char* code : {"PR", "GU", "VI"}) {
        EXPECT_EQ(import::state_by_postal(code), nullptr);
        EXPECT_TRUE(import::is_territory(code));
    }
    EXPECT_EQ(import::state_by_postal("ZZ"), nullptr);
    EXPECT_FALSE(import::is_territory("AS"));
}

}  // namespace
