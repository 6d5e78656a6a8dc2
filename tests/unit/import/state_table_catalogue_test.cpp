// The importer takes the menu's catalogue and adds the FCC's postal code to
// each entry.  The codes are checked here against the states' names, written
// down a second time on purpose: a code put against the wrong menu number
// files a state's stations in another state's list.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/state_catalogue.h"
#include "tools/import/state_table.h"

namespace {

TEST(StateTable, IsTheMenuCatalogue)
{
    auto lists = import::state_lists();
    // The loop indexes both tables by the same i, so a difference in length must stop the test
    // here.
    ASSERT_EQ(lists.size(), state_catalogue.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(lists[i].state);
        EXPECT_EQ(lists[i].number, state_catalogue[i].number);
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(lists[i].state, state_catalogue[i].state);
        // One stem serves both sides: with .bat it is the catalogue's batch file, with .txt the
        // list that the importer writes.
        EXPECT_EQ(std::string(lists[i].stem) + ".bat", state_catalogue[i].batch_file);
    }
}

TEST(StateTable, EachLabelHasItsStatesPostalCode)
{
    const std::map<std::string, std::string> code_of = {
        {"Alabama", "AL"},        {"Alaska", "AK"},         {"Arizona", "AZ"},
        {"Arkansas", "AR"},       {"California", "CA"},     {"Colorado", "CO"},
        {"Connecticut", "CT"},    {"Delaware", "DE"},       {"Dist. of Columbia", "DC"},
        {"Florida", "FL"},        {"Georgia", "GA"},        {"Hawaii", "HI"},
        {"Idaho", "ID"},          {"Illinois", "IL"},       {"Indiana", "IN"},
        {"Iowa", "IA"},           {"Kansas", "KS"},         {"Kentucky", "KY"},
        {"Louisiana", "LA"},      {"Maine", "ME"},          {"Maryland", "MD"},
        {"Massachusetts", "MA"},  {"Michigan", "MI"},       {"Minnesota", "MN"},
        {"Mississippi", "MS"},    {"Missouri", "MO"},       {"Montana", "MT"},
        {"Nebraska", "NE"},       {"Nevada", "NV"},         {"New Hampshire", "NH"},
        {"New Jersey", "NJ"},     {"New Mexico", "NM"},     {"New York", "NY"},
        {"North Carolina", "NC"}, {"North Dakota", "ND"},   {"Ohio", "OH"},
        {"Oklahoma", "OK"},       {"Oregon", "OR"},         {"Pennsylvania", "PA"},
        {"Rhode Island", "RI"},   {"South Carolina", "SC"}, {"South Dakota", "SD"},
        {"Tennessee", "TN"},      {"Texas", "TX"},          {"Utah", "UT"},
        {"Vermont", "VT"},        {"Virginia", "VA"},       {"Washington", "WA"},
        {"West Virginia", "WV"},  {"Wisconsin", "WI"},      {"Wyoming", "WY"},
    };
    // A map silently drops a repeated key, so a label typed twice above would leave fewer than 51
    // entries.
    ASSERT_EQ(code_of.size(), 51u);
    for (const auto& s : import::state_lists()) {
        SCOPED_TRACE(s.state);
        // Checked before at(), which throws on an unknown label; this way the failure carries the
        // state's name from the trace.
        ASSERT_TRUE(code_of.contains(s.state));
        EXPECT_EQ(s.postal, code_of.at(s.state));
    }
}

TEST(StateTable, PostalCodesAreDistinctAndFound)
{
    std::set<std::string> codes;
    for (const auto& s : import::state_lists()) {
        // insert() gives false in second when the code is already in the set, which means two
        // states share it.
        EXPECT_TRUE(codes.insert(std::string(s.postal)).second) << s.postal;
        // Addresses are compared: the lookup must return the table's own entry, not a copy, and
        // state_lists() must hand out the same storage on each call.
        EXPECT_EQ(import::state_by_postal(s.postal), &s);
        EXPECT_FALSE(import::is_territory(s.postal));
    }
    // A null from state_by_postal has two meanings, a territory or an unknown code, and
    // is_territory tells them apart. The three codes here are known but have no list.
    for (const char* code : {"PR", "GU", "VI"}) {
        EXPECT_EQ(import::state_by_postal(code), nullptr);
        EXPECT_TRUE(import::is_territory(code));
    }
    EXPECT_EQ(import::state_by_postal("ZZ"), nullptr);
    // AS is a real postal code, yet not one of the three territories, so it counts as unknown just
    // like ZZ.
    EXPECT_FALSE(import::is_territory("AS"));
}

}  // namespace
