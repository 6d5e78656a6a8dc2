// kavorn-find run as the user runs it, over the 51 lists holding a few
// made-up stations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/tool_run.h"
#include "tools/find/near_report.h"
#include "tools/find/polar_chart.h"
#include "tools/find/results.h"
#include "tools/import/import_lists.h"
#include "tools/import/list_writer.h"
#include "tools/import/state_table.h"

namespace fs = std::filesystem;

namespace {

using tool_run::read_text;
using tool_run::Result;
using tool_run::write_text;

// Runs the program with dir as its current folder, while what it prints is caught in work. The two
// differ in the test of where the lists are read, so that the caught files stay out of the folder
// being tried.
Result run_in(const fs::path& dir, const fs::path& work, const std::string& program,
              const std::vector<std::string>& args)
{
    return tool_run::run(dir, work, program, args);
}

import::Station station(const char* call, int channel, const char* city, const char* lat,
                        const char* lon)
{
    // The stations share one ERP, 10 kW, and one HAAT, 100 m, so differences in field between them
    // do not come from power or height. The values must follow the order of import::Station's
    // members.
    return {call, channel, city, "10", "100", lat, lon};
}

// Turns a postal code into an index of Imported::lists: number 1 in the table is index 0. The
// pointer is used unchecked, so the code must be one the table holds.
int state_index(const char* postal) { return import::state_by_postal(postal)->number - 1; }

// Under every table that holds a directional station: none of these
// made-up stations is in the FCC's list.
const std::string directional_note =
    "DA yes: a directional antenna, or a station the FCC's list lacks: its field\n"
    "is a best case, and its reception is shown one class lower.\n";

// A test gets its own folder, work, with the lists in work/stations. The program is started in
// work and finds them there without an option, as long as KAVORN_STATIONS is not set, which is why
// messages below name files as stations/ala-tv.txt. Tests may edit or delete lists, since SetUp
// writes them afresh.
class FindProgram : public testing::Test {
protected:
    fs::path work, lists;

    void SetUp() override
    {
        work = tool_run::fresh_folder("kavorn-find");
        lists = work / "stations";
        fs::create_directories(lists);
        import::Imported imported;
        // Appends to the state's list in the order of the calls; the loop at the end of SetUp
        // sorts the lists before they are written.
        auto add = [&](const char* postal, import::Station s) {
            imported.lists[state_index(postal)].push_back(s);
        };
        // Round a place at 40 N, 100 W: one degree east, north and south.
        add("AL", station("WQXA", 8, "SPRINGVILLE", "40-00-00N", "99-00-00W"));
        add("CA", station("KQXB", 22, "SPRINGVILLE", "41-00-00N", "100-00-00W"));
        add("IL", station("WSPR", 14, "SPRINGFIELD", "39-00-00N", "100-00-00W"));
        add("MA", station("WSPX-CD", 30, "SPRINGFIELD", "42-21-00N", "71-03-00W"));
        add("MO", station("KSPR", 33, "SPRINGFIELD", "37-12-00N", "93-17-00W"));
        // The quotes in this city, and the comma in Attu's below, are there for the CSV tests,
        // where both need quoting.
        add("WY", station("KQXC-CD", 13, "STONE \"BUTTE\"", "44-00-00N", "107-02-00W"));
        // Either side of the antimeridian.
        add("AK", station("KADK", 9, "ADAK", "51-52-00N", "176-39-00W"));
        add("AK", station("KATT", 11, "ATTU, ETC.", "52-55-00N", "172-54-00E"));
        // One station, two sites.
        add("HI", station("KDTS", 21, "HILO", "19-43-00N", "155-05-00W"));
        // The same call sign at a second site counts as a further station in the near tables, and
        // makes --near KDTS ambiguous.
        add("HI", station("KDTS", 21, "HILO", "19-50-00N", "155-30-00W"));
        // Twelve in all, so that the default of ten leaves some out.
        add("OH", station("WZAN", 69, "ZANESVILLE", "39-56-00N", "82-00-00W"));
        add("AL", station("WADK", 17, "DADEVILLE", "32-50-00N", "85-46-00W"));
        for (auto& list : imported.lists)
            import::sort_stations(list);
        import::write_lists(lists, imported);
    }
    void TearDown() override { fs::remove_all(work); }

    Result run(const std::vector<std::string>& args) { return run_in(work, work, KAVORN_FIND, args); }

    // The library's report of what `--near 40,-100 --within 20000 --date
    // 2027-03-01` asks, the program's lists and the project's data.
    find::NearOutcome round_the_place(bool best_margin_first = false)
    {
        find::NearQuery query;
        query.stations_folder = lists.string();
        query.data_folder = DATA_FOLDER;
        query.place = "40,-100";
        // Just short of half the earth's girth, about 20015 km, so that the twelve stations are
        // inside. This and the other fields must match the options the tests pass, or the CSV and
        // chart comparisons fail.
        query.within_km = 20000;
        query.date = {2027, 3, 1};
        query.best_margin_first = best_margin_first;
        return find::near_report(query);
    }
};

TEST_F(FindProgram, CallSignPartAcrossStatesByStateThenCity)
{
    Result r = run({"qx"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The lower-case part matches capitals. Columns are as wide as their longest cell: KQXC-CD
    // makes CALL seven wide, and numbers are set to the right.
    EXPECT_EQ(r.out,
              "CALL     CH  CITY           ST  ERP kW  HAAT m\n"
              "WQXA      8  SPRINGVILLE    AL      10     100\n"
              "KQXB     22  SPRINGVILLE    CA      10     100\n"
              "KQXC-CD  13  STONE \"BUTTE\"  WY      10     100\n");
}

TEST_F(FindProgram, CityInEitherCaseAndWordsJoined)
{
    Result r = run({"Springfield"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "CALL     CH  CITY         ST  ERP kW  HAAT m\n"
              "WSPR     14  SPRINGFIELD  IL      10     100\n"
              "WSPX-CD  30  SPRINGFIELD  MA      10     100\n"
              "KSPR     33  SPRINGFIELD  MO      10     100\n");
    // The arguments are joined with a blank, so this looks for "attu, etc", which runs across the
    // comma in the city's name.
    r = run({"attu,", "etc"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("KATT  11  ATTU, ETC.  AK      10     100\n"), std::string::npos) << r.out;
}

// One degree of arc is 111.2 km (69.1 miles) due north or south; one degree
// of longitude at 40 N is 85.2 km (52.9 miles), on a great circle that sets
// off at 89.7 degrees, a little north of east.
TEST_F(FindProgram, NearestToAPlaceWithDistanceAndBearing)
{
    Result r = run({"--near", "40,-100", "--limit", "3", "--date", "2027-01-01"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The magnetic bearing is the true one less the declination, taken round the circle: 0.0 less
    // 4.6 gives 355.4. It is worked out before rounding, so 89.7 less 4.6 shows as 85.0. The
    // margin is the field less a threshold that depends on the channel: at the same 6.7 dBu,
    // channel 14 needs 38.7 and gets -32.0, channel 22 needs 39.6 and gets -32.9.
    EXPECT_EQ(r.out,
              "Near 40.00000,-100.00000 on 2027-01-01, magnetic declination 4.6 degrees east\n"
              "   KM  MILES  BEARING  MAGNETIC  CALL  CH  CITY         ST  ERP kW  HAAT m  BAND      FIELD dBu  MARGIN dB  DA   RECEPTION\n"
              " 85.2   52.9     89.7      85.0  WQXA   8  SPRINGVILLE  AL      10     100  VHF-high       28.6       -7.4  yes  none: no antenna is likely to receive it\n"
              "111.2   69.1      0.0     355.4  KQXB  22  SPRINGVILLE  CA      10     100  UHF             6.7      -32.9  yes  none: no antenna is likely to receive it\n"
              "111.2   69.1    180.0     175.4  WSPR  14  SPRINGFIELD  IL      10     100  UHF             6.7      -32.0  yes  none: no antenna is likely to receive it\n" +
              directional_note);
}

TEST_F(FindProgram, TenNearestUnlessWithinIsGiven)
{
    Result ten = run({"--near", "40,-100"});
    ASSERT_EQ(ten.code, 0) << ten.err;
    // Besides the stations, a heading, the line naming the place above it and
    // the note on directional stations below.
    const long besides = 4;
    // A station takes one line. The four others are the place, the heading and the note's two
    // lines, so 14 are expected here; without a directional station in the table the note's two
    // would be missing.
    EXPECT_EQ(std::count(ten.out.begin(), ten.out.end(), '\n'), 10 + besides);  // ten of the twelve
    EXPECT_EQ(ten.out.find("KATT"), std::string::npos) << ten.out;  // the two farthest left out
    EXPECT_EQ(ten.out.find("KADK"), std::string::npos) << ten.out;
    // WQXA at 85.2 km is inside; the next two, at 111.2 km, are not.
    Result within = run({"--near", "40,-100", "--within", "100"});
    ASSERT_EQ(within.code, 0) << within.err;
    EXPECT_EQ(std::count(within.out.begin(), within.out.end(), '\n'), 1 + besides) << within.out;
    Result all = run({"--near", "40,-100", "--within", "20000"});
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 12 + besides) << all.out;  // no limit of ten
    // An empty answer to a sound question is code 1, not 2. Not even the heading is printed, and
    // the message repeats the place as typed, without the five decimals of the table's first line.
    Result none = run({"--near", "40,-100", "--within", "50"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "kavorn-find: no station within 50 km of 40,-100\n");
}

// From 52.5 N 179.9 E, Adak (176.65 W) lies 3.45 degrees of longitude east,
// across the antimeridian, and Attu (172.9 E) 7 degrees west: distances and
// bearings worked out by hand with the haversine and the course formula.
TEST_F(FindProgram, AcrossTheAntimeridianTheShortWay)
{
    Result r = run({"--csv", "--near", "52.5,179.9", "--limit", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string header, adak, attu;
    std::getline(lines, header);
    std::getline(lines, adak);
    std::getline(lines, attu);
    EXPECT_EQ(header, "km,miles,bearing,call,channel,city,state,erp_kw,haat_m,magnetic_bearing,band,"
                      "field_50_dbu,field_90_dbu,threshold_dbu,margin_db,reception,directional");
    // Takes column n, counted from 0, by splitting at bare commas. That works for columns 0 and 2,
    // which stand before the city: Attu's quoted "ATTU, ETC." would be cut in two. std::stod
    // throws on an empty cell, so this cannot read the bearing of a station at the place itself.
    auto field = [](const std::string& line, int n) {
        std::istringstream s(line);
        std::string f;
        for (int i = 0; i <= n; ++i)
            std::getline(s, f, ',');
        return std::stod(f);
    };
    EXPECT_NE(adak.find(",KADK,"), std::string::npos) << r.out;
    // As plain numbers the longitudes differ by 356.55 degrees, the short way by 3.45.
    EXPECT_NEAR(field(adak, 0), 245.5, 0.2);  // not round the world
    EXPECT_NEAR(field(adak, 2), 105.2, 0.2);  // east and a little south
    EXPECT_NE(attu.find(",KATT,"), std::string::npos) << r.out;
    EXPECT_NEAR(field(attu, 0), 473.7, 0.2);
    EXPECT_NEAR(field(attu, 2), 278.4, 0.2);  // west and a little north
}

TEST_F(FindProgram, NearACallSignIsItsSite)
{
    Result r = run({"--near", "wspr", "--within", "150", "--date", "2027-01-01"});
    ASSERT_EQ(r.code, 0) << r.err;
    // At the site itself there is no direction, so both bearings are "-". WQXA is one degree of
    // latitude and one of longitude away, 140.4 km; KQXB, two degrees north at about 222 km, is
    // beyond the 150. WSPR is rated just moderate at a margin of 98.2 dB because a station with DA
    // yes is shown one class lower.
    EXPECT_EQ(r.out,
              "Near WSPR's site (39.00000,-100.00000) on 2027-01-01, magnetic declination 4.6 degrees east\n"
              "   KM  MILES  BEARING  MAGNETIC  CALL  CH  CITY         ST  ERP kW  HAAT m  BAND      FIELD dBu  MARGIN dB  DA   RECEPTION\n"
              "  0.0    0.0        -         -  WSPR  14  SPRINGFIELD  IL      10     100  UHF           136.9       98.2  yes  moderate: indoor may work; attic or outdoor is better\n"
              "140.4   87.3     37.3      32.7  WQXA   8  SPRINGVILLE  AL      10     100  VHF-high       10.0      -26.0  yes  none: no antenna is likely to receive it\n" +
              directional_note);
}

TEST_F(FindProgram, NearWithTextKeepsTheMatches)
{
    Result r = run({"--near", "40,-100", "springfield"});
    ASSERT_EQ(r.code, 0) << r.err;
    // WQXA and KQXB lie nearer than KSPR yet are dropped, because a station must match the text as
    // well as the range.
    EXPECT_EQ(r.out.find("SPRINGVILLE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("WSPR"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("KSPR"), std::string::npos) << r.out;
}

// The CSV is the library's report, cell for cell, whatever the order.
TEST_F(FindProgram, CsvIsTheNearReport)
{
    for (bool best_first : {false, true}) {
        std::vector<std::string> args = {"--csv", "--near", "40,-100", "--within", "20000", "--date", "2027-03-01"};
        if (best_first)
            args.insert(args.end(), {"--sort", "margin"});
        Result r = run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // Both sides must be asked the same question: best_first here goes with --sort margin
        // above.
        find::NearOutcome report = round_the_place(best_first);
        ASSERT_TRUE(report.report) << report.error;
        std::vector<find::Column> columns;
        for (const std::string& name : report.report->columns)
            columns.push_back({"", name.c_str(), false});
        EXPECT_EQ(r.out, find::csv_text(columns, report.report->rows));
        // One heading and twelve stations. The comparison above would also hold if both sides
        // lacked the same station.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 13);
    }
}

// The chart is the near report drawn: the same stations as the table, which
// is printed as without it; "-" puts the chart in the table's place.
TEST_F(FindProgram, SvgChartsTheNearReport)
{
    std::vector<std::string> args = {"--near", "40,-100", "--within", "20000", "--date", "2027-03-01"};
    // The run without a chart is the yardstick: with --svg to a file, standard output and standard
    // error must stay the same to the byte.
    Result table = run(args);
    ASSERT_EQ(table.code, 0) << table.err;
    find::NearOutcome report = round_the_place();
    ASSERT_TRUE(report.report) << report.error;
    std::string chart = find::polar_chart_svg(find::chart_place(*report.report), find::chart_stations(*report.report));
    EXPECT_NE(chart.find("<title>TV stations round 40,-100 on 2027-03-01</title>"), std::string::npos);

    args.insert(args.end(), {"--svg", "chart.svg"});
    Result r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, table.out);
    EXPECT_EQ(r.err, table.err);
    EXPECT_EQ(read_text(work / "chart.svg"), chart);

    // The last argument is the file name after --svg, which is why that pair was appended at the
    // end.
    args.back() = "-";
    r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, chart);

    // Nothing found: no chart, and the one there is left as it was.
    write_text(work / "old.svg", "an older chart");
    r = run({"--near", "40,-100", "--within", "1", "--svg", "old.svg"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(read_text(work / "old.svg"), "an older chart");
}

// The chart as kavorn-find writes it, read by an XML parser and rendered,
// as a browser and an image viewer take it.
TEST_F(FindProgram, SvgChartParsesAndRenders)
{
    Result r = run({"--near", "40,-100", "--within", "20000", "--date", "2027-03-01", "--svg", "chart.svg"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Both tools are optional on the machine. The command succeeds when the shell finds the tool;
    // its check then runs, and otherwise the skip message names it.
    bool python = std::system("command -v python3 >/dev/null 2>&1") == 0;
    bool rsvg = std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
    if (python) {
        Result parsed = run_in(work, work, "python3",
                               {"-c", "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])", "chart.svg"});
        EXPECT_EQ(parsed.code, 0) << parsed.err;
    }
    if (rsvg) {
        Result rendered = run_in(work, work, "rsvg-convert", {"-o", "chart.png", "chart.svg"});
        EXPECT_EQ(rendered.code, 0) << rendered.err;
        EXPECT_EQ(rendered.err, "");
        // The eight bytes a PNG file begins with. None of them is zero, so the comparison with a C
        // string takes them in full.
        EXPECT_EQ(read_text(work / "chart.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
    // Skips at the end, after whichever tool is there has done its check; a check that failed
    // still makes the test a failure.
    if (!python || !rsvg)
        GTEST_SKIP() << (python ? "" : "python3 is not installed: the chart's XML is not checked. ")
                     << (rsvg ? "" : "rsvg-convert is not installed (librsvg2-bin): the chart is not rendered.");
}

// Outside the magnetic model's years: every figure but the magnetic
// bearing, and one line on standard error saying why.
TEST_F(FindProgram, NoMagneticBearingOutsideTheModelsYears)
{
    Result r = run({"--near", "40,-100", "--limit", "1", "--date", "2031-06-30"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "Near 40.00000,-100.00000 on 2031-06-30, no magnetic declination");
    // The magnetic column keeps its place and shows "-", so the true bearing and the call sign
    // still stand in line.
    EXPECT_NE(r.out.find("  89.7         -  WQXA"), std::string::npos) << r.out;
    // The cause goes to standard error and the exit code stays 0, so the table can still be piped
    // on.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("kavorn-find: The magnetic model covers 2025.0 to 2030.0")) << r.err;
}

struct Answer {
    // Becomes the instance's name, so it must be unique in the suite and keep to letters, digits
    // and underscores.
    const char* name;
    std::vector<std::string> args;
    std::string out;  // all of standard output
};

// FindProgram is a testing::Test already, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class FindAnswer : public FindProgram, public testing::WithParamInterface<Answer> {};

TEST_P(FindAnswer, PrintsExactly)
{
    Result r = run(GetParam().args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GetParam().out);
}

// The magnetic bearing comes from the unrounded one: 359.974 degrees gives 355.3, where exact
// north gives 355.4 in the table for 40,-100. At the place itself the CSV leaves both bearing
// cells empty, and its margin is field less threshold, 136.9 - 38.7 = 98.2. The text "ad" occurs
// in KADK and WADK and in their cities too, yet the stations are listed once.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindAnswer,
    testing::Values(
        // The upper end of --within counts.
        Answer{"within_its_own_distance", {"--near", "wspr", "--within", "0", "--date", "2027-01-01"},
               "Near WSPR's site (39.00000,-100.00000) on 2027-01-01, magnetic declination 4.6 degrees east\n"
               " KM  MILES  BEARING  MAGNETIC  CALL  CH  CITY         ST  ERP kW  HAAT m  BAND  FIELD dBu  MARGIN dB  DA   RECEPTION\n"
               "0.0    0.0        -         -  WSPR  14  SPRINGFIELD  IL      10     100  UHF       136.9       98.2  yes  moderate: indoor may work; attic or outdoor is better\n" +
                   directional_note},
        Answer{"csv_no_bearing_at_the_place", {"--csv", "--near", "wspr", "--within", "0", "--date", "2027-01-01"},
               "km,miles,bearing,call,channel,city,state,erp_kw,haat_m,magnetic_bearing,band,field_50_dbu,"
               "field_90_dbu,threshold_dbu,margin_db,reception,directional\n"
               "0.0,0.0,,WSPR,14,SPRINGFIELD,IL,10,100,,UHF,136.9,136.9,38.7,98.2,moderate,yes\n"},
        // 359.974 degrees: north, shown as 0.0 and never as 360.0.
        Answer{"bearing_rounds_to_north", {"--near", "40,-99.9994", "--date", "2027-01-01", "kqxb"},
               "Near 40.00000,-99.99940 on 2027-01-01, magnetic declination 4.6 degrees east\n"
               "   KM  MILES  BEARING  MAGNETIC  CALL  CH  CITY         ST  ERP kW  HAAT m  BAND  FIELD dBu  MARGIN dB  DA   RECEPTION\n"
               "111.2   69.1      0.0     355.3  KQXB  22  SPRINGVILLE  CA      10     100  UHF         6.7      -32.9  yes  none: no antenna is likely to receive it\n" +
                   directional_note},
        // A letter at the end of the alphabet, and channel 69, the band's last.
        Answer{"z_and_channel_69", {"zanesville"},
               "CALL  CH  CITY        ST  ERP kW  HAAT m\n"
               "WZAN  69  ZANESVILLE  OH      10     100\n"},
        // By postal code, AK before AL, where the menu has Alabama first.
        Answer{"by_state_not_menu_order", {"ad"},
               "CALL  CH  CITY       ST  ERP kW  HAAT m\n"
               "KADK   9  ADAK       AK      10     100\n"
               "WADK  17  DADEVILLE  AL      10     100\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindProgram, CsvQuotesWhatNeedsIt)
{
    Result r = run({"--csv", "stone"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A value holding a quote is put in quotes and its own are doubled, so the two round BUTTE
    // become four inside the outer pair. Attu's comma below needs just the outer pair.
    EXPECT_EQ(r.out, "call,channel,city,state,erp_kw,haat_m\n"
                     "KQXC-CD,13,\"STONE \"\"BUTTE\"\"\",WY,10,100\n");
    r = run({"--csv", "attu"});
    EXPECT_NE(r.out.find("KATT,11,\"ATTU, ETC.\",AK,10,100\n"), std::string::npos) << r.out;
}

TEST_F(FindProgram, NothingFoundExitsOne)
{
    Result r = run({"xyzzy"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kavorn-find: no station's call sign or city contains \"xyzzy\"\n");
    r = run({"--csv", "xyzzy"});
    EXPECT_EQ(r.code, 1);
    // The CSV keeps its heading when nothing is found, so a program reading it still meets the
    // columns; the table prints nothing. The exit code is 1 for both.
    EXPECT_EQ(r.out, "call,channel,city,state,erp_kw,haat_m\n");
}

// A station typed into a list by hand, out of column, is found.
TEST_F(FindProgram, HandEditsCount)
{
    std::string text = read_text(lists / "nev-tv.txt");
    // The place just after the first ruler: from its dashes on to the end of that line, plus two
    // for the CR and LF. The inserted line must end in the same two bytes.
    size_t ruler_end = text.find("\r\n", text.find("-----")) + 2;
    // The values are told apart by blanks and not by column; the city is what stands between the
    // channel and the last four values. Its two blanks come back in the answer, and a HAAT below
    // zero is accepted.
    text.insert(ruler_end, "KNEW 7 GOLD  HILL 0.5 -3 39-17-00N 119-39-00W\r\n");
    write_text(lists / "nev-tv.txt", text);
    Result r = run({"gold"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("KNEW   7  GOLD  HILL  NV     0.5      -3\n"), std::string::npos) << r.out;
}

struct Fault {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // all of standard error
};

class FindFault : public FindProgram, public testing::WithParamInterface<Fault> {};

TEST_P(FindFault, ExitsTwoSayingWhy)
{
    Result r = run(GetParam().args);
    // Code 2 is a question that cannot be worked on, against 1 for one that found nothing.
    // Standard output stays empty, so a pipe gets no half answer.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().err);
}

// Ends the messages about options and their values, such as a bad --within. Those about the place,
// the lists' folder or a chart aimed at a folder stand without it.
const std::string try_help = "Try 'kavorn-find --help' for more information.\n";

// In these cases the form of --near's value decides how it is judged: "NaN,0" with its comma as
// coordinates, "1000l" as a ZIP code, the plain word "WSP" as a call sign. KDTS's sites are worked
// out from its list: 19-43-00N is 19 + 43/60 = 19.71667. A distance of "-0" is refused, though "0"
// is accepted elsewhere. Arguments come back with control bytes escaped, and cut after 40
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindFault,
    testing::Values(
        Fault{"latitude_out_of_range", {"--near", "91,-100"},
              "kavorn-find: bad latitude \"91\": it must be from -90 to 90\n"},
        Fault{"longitude_with_letter", {"--near", "40,100W"},
              "kavorn-find: bad longitude \"100W\": give LAT,LON in decimal degrees, south and "
              "west negative, as 33.52,-86.81\n"},
        Fault{"one_number", {"--near", "40.5"},
              "kavorn-find: bad place \"40.5\": give LAT,LON in decimal degrees, south and west "
              "negative, as 33.52,-86.81\n"},
        // Digits alone are a ZIP code, which is five of them.
        Fault{"zip_of_four_digits", {"--near", "1000"},
              "kavorn-find: bad ZIP code \"1000\": give its five digits, as 10001\n"},
        Fault{"zip_of_six_digits", {"--near", "100010"},
              "kavorn-find: bad ZIP code \"100010\": give its five digits, as 10001\n"},
        Fault{"zip_with_a_letter", {"--near", "1000l"},
              "kavorn-find: bad ZIP code \"1000l\": give its five digits, as 10001\n"},
        Fault{"zip_with_no_point", {"--near", "00000"},
              "kavorn-find: no ZIP code 00000 among the Census Bureau's points; give the place as "
              "LAT,LON\n"},
        Fault{"day_not_in_the_month", {"--near", "10001", "--date", "2027-02-30"},
              "kavorn-find: bad date \"2027-02-30\" for --date: give a day of the calendar as "
              "YYYY-MM-DD, as 2027-01-15\n" + try_help},
        Fault{"date_not_a_date", {"--near", "10001", "--date", "1/2/2027"},
              "kavorn-find: bad date \"1/2/2027\" for --date: give a day of the calendar as "
              "YYYY-MM-DD, as 2027-01-15\n" + try_help},
        Fault{"bad_sort", {"--near", "10001", "--sort", "field"},
              "kavorn-find: bad order \"field\" for --sort: give margin or distance\n" + try_help},
        Fault{"date_without_near", {"--date", "2027-01-01", "x"},
              "kavorn-find: --date goes with --near\n" + try_help},
        Fault{"sort_without_near", {"--sort", "margin", "x"},
              "kavorn-find: --sort goes with --near\n" + try_help},
        Fault{"unknown_call", {"--near", "WXYZ"},
              "kavorn-find: no station has the call sign \"WXYZ\" (kavorn-find WXYZ lists those "
              "that contain it)\n"},
        Fault{"call_at_two_sites", {"--near", "KDTS"},
              "kavorn-find: KDTS transmits from 2 sites; give one as --near LAT,LON:\n"
              "  19.71667,-155.08333  (stations/hawi-tv.txt, line 4)\n"
              "  19.83333,-155.50000  (stations/hawi-tv.txt, line 5)\n"},
        Fault{"unknown_option", {"--nearest", "40,-100"},
              "kavorn-find: unknown option '--nearest'\n" + try_help},
        Fault{"unknown_option_with_value", {"--colour=red", "x"},
              "kavorn-find: unknown option '--colour'\n" + try_help},
        Fault{"unknown_short_option", {"-x"}, "kavorn-find: unknown option '-x'\n" + try_help},
        Fault{"missing_value", {"--near"}, "kavorn-find: option '--near' needs a value\n" + try_help},
        Fault{"bad_within", {"--near", "40,-100", "--within", "far"},
              "kavorn-find: bad distance \"far\" for --within: give km, as 50 or 12.5\n" + try_help},
        Fault{"negative_within", {"--near", "40,-100", "--within", "-5"},
              "kavorn-find: bad distance \"-5\" for --within: give km, as 50 or 12.5\n" + try_help},
        Fault{"minus_zero_within", {"--near", "40,-100", "--within", "-0"},
              "kavorn-find: bad distance \"-0\" for --within: give km, as 50 or 12.5\n" + try_help},
        Fault{"bad_limit", {"--near", "40,-100", "--limit", "0"},
              "kavorn-find: bad count \"0\" for --limit: give a whole number of 1 or more\n" + try_help},
        Fault{"limit_with_letter", {"--near", "40,-100", "--limit", "5x"},
              "kavorn-find: bad count \"5x\" for --limit: give a whole number of 1 or more\n" + try_help},
        // A call sign is matched whole: WSP is not WSPR.
        Fault{"part_of_a_call", {"--near", "WSP"},
              "kavorn-find: no station has the call sign \"WSP\" (kavorn-find WSP lists those "
              "that contain it)\n"},
        Fault{"not_a_number_is_no_call_sign", {"--near", "NaN,0"},
              "kavorn-find: bad latitude \"NaN\": give LAT,LON in decimal degrees, south and "
              "west negative, as 33.52,-86.81\n"},
        // What would clear the screen, shown as text.
        Fault{"escape_in_place", {"--near", "\x1B[2J"},
              "kavorn-find: bad place \"\\x1B[2J\": give LAT,LON in decimal degrees, south and "
              "west negative, as 33.52,-86.81\n"},
        Fault{"escape_in_within", {"--near", "40,-100", "--within", "\x1B]0;x\x07"},
              "kavorn-find: bad distance \"\\x1B]0;x\\x07\" for --within: give km, as 50 or 12.5\n" +
                  try_help},
        Fault{"long_argument_cut", {"--near", std::string(100000, 'W')},
              "kavorn-find: no station has the call sign \"" + std::string(40, 'W') + "...\" (kavorn-find " +
                  std::string(40, 'W') + "... lists those that contain it)\n"},
        Fault{"svg_without_near", {"--svg", "chart.svg", "x"},
              "kavorn-find: --svg goes with --near\n" + try_help},
        Fault{"svg_without_a_file", {"--near", "40,-100", "--svg", ""},
              "kavorn-find: --svg needs a file\n" + try_help},
        Fault{"svg_to_a_folder", {"--near", "40,-100", "--date", "2027-01-01", "--svg", "stations"},
              "kavorn-find: cannot write the chart to stations: it is a folder\n"},
        Fault{"within_without_near", {"--within", "5", "x"},
              "kavorn-find: --within goes with --near\n" + try_help},
        Fault{"nothing_to_find", {}, "kavorn-find: give a TEXT to look for, or --near a place\n" + try_help},
        Fault{"no_such_folder", {"--stations", "nowhere", "x"}, "kavorn-find: no such folder: nowhere\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindProgram, MissingListIsNamed)
{
    // One missing file stops the search, whatever the text. It is code 2 rather than 1, so that a
    // search over 50 of the 51 lists does not pass for one that found nothing.
    fs::remove(lists / "ala-tv.txt");
    Result r = run({"x"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "kavorn-find: cannot read stations/ala-tv.txt: No such file or directory\n");
}

struct BadLine {
    const char* name;
    std::string line;
    std::string why;  // after "FILE, line N: "
};

class FindBadLine : public FindProgram, public testing::WithParamInterface<BadLine> {};

// A line typed between the rulers that is not a station stops every search,
// named with its file and line, in the table and the CSV alike.
TEST_P(FindBadLine, IsNamedWithItsLine)
{
    std::string text = read_text(lists / "ga-tv.txt");
    size_t ruler_end = text.find("\r\n", text.find("-----")) + 2;
    text.insert(ruler_end, "WGOOD 5 ATLANTA 1 1 33-45-00N 84-23-00W\r\n" + GetParam().line + "\r\n");
    write_text(lists / "ga-tv.txt", text);
    // The first element is spelled out as a vector because the list's type is deduced from it; the
    // second can then do with braces.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"x"}, {"--csv", "--near", "33.75,-84.39"}}) {
        Result r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kavorn-find: stations/ga-tv.txt, line 5: " + GetParam().why + "\n");
    }
}

// Columns count from 1: nine characters stand before the escape in "WBAD 5 AT", so it is at column
// 10, and fourteen in "WBAD 5 ATLANTA", so column 15. That second line holds two control
// characters, and the first is the one named. The last case's HAAT is 10 << 20 characters long and
// must come back cut to 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindBadLine,
    testing::Values(
        BadLine{"six_values", "WBAD 5 ATLANTA 1 1 33-45-00N",
                "not a station line: it has 6 values, a station 7 (call sign, channel, city, ERP, "
                "HAAT, latitude, longitude)"},
        BadLine{"one_value", "WBAD",
                "not a station line: it has 1 value, a station 7 (call sign, channel, city, ERP, "
                "HAAT, latitude, longitude)"},
        BadLine{"clears_the_screen", "WBAD 5 AT\x1B[2JLANTA 1 1 33-45-00N 84-23-00W",
                "not a station line: it holds a control character (1Bh) at column 10"},
        BadLine{"sets_the_title", "WBAD 5 ATLANTA\x1B]0;owned\x07 1 1 33-45-00N 84-23-00W",
                "not a station line: it holds a control character (1Bh) at column 15"},
        BadLine{"erp_not_a_number", "WBAD 5 ATLANTA lots 1 33-45-00N 84-23-00W",
                "the ERP \"lots\" is not a number of zero or more"},
        BadLine{"haat_not_a_number", "WBAD 5 ATLANTA 1 high 33-45-00N 84-23-00W",
                "the HAAT \"high\" is not a number"},
        BadLine{"ten_megabyte_field_cut", "WBAD 5 ATLANTA 1 " + std::string(10 << 20, 'x') + " 33-45-00N 84-23-00W",
                "the HAAT \"" + std::string(40, 'x') + "...\" is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// A search that finds nothing in lists that hold nothing says so.
TEST_F(FindProgram, EmptyListsSayTheyHoldNoStation)
{
    import::write_lists(lists, import::Imported{});
    // The lists written above can be read but are empty, so the message points to filling them
    // instead of blaming the place or the text.
    const std::string none =
        "kavorn-find: the lists in stations hold no station (kavorn-import fills them from the "
        "FCC's list)\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--near", "33.5,-86.8"}, {"wbrc"}}) {
        Result r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, none);
    }
    // A call sign given as the place cannot be turned into a site without stations, so the
    // question itself fails: the same message, but code 2 instead of 1.
    Result call = run({"--near", "WBRC"});
    EXPECT_EQ(call.code, 2);
    EXPECT_EQ(call.err, none);
}

// Text that would drive the terminal, given as the TEXT to find, comes back
// escaped.
TEST_F(FindProgram, TextInTheMessageIsEscaped)
{
    Result r = run({"\x1B]0;owned\x07"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kavorn-find: no station's call sign or city contains \"\\x1B]0;owned\\x07\"\n");
    // With a text and a range together the message names both, and the text is escaped here as
    // well.
    r = run({"--near", "40,-100", "--within", "1", "\x1B[2J"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kavorn-find: no station containing \"\\x1B[2J\" within 1 km of 40,-100\n");
}

// The folder given, else KAVORN_STATIONS, else stations/ under the current
// folder, else the current folder itself.
TEST_F(FindProgram, WhereTheListsAreRead)
{
    // The program inherits this process's environment, and the setting ranks above the two folders
    // tried after it.
    unsetenv("KAVORN_STATIONS");
    // Started inside the lists' own folder, which holds no stations/, so the last of the rules
    // applies.
    Result in_lists = run_in(lists, work, KAVORN_FIND, {"wspr"});
    EXPECT_EQ(in_lists.code, 0) << in_lists.err;
    fs::create_directories(work / "empty");
    Result none = run_in(work / "empty", work, KAVORN_FIND, {"wspr"});
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err, "kavorn-find: no station lists here: the current folder has no stations/ "
                        "folder and none of the list files; give the folder with --stations DIR\n");
    Result given = run_in(work / "empty", work, KAVORN_FIND, {"--stations", lists.string(), "wspr"});
    EXPECT_EQ(given.code, 0) << given.err;
    EXPECT_EQ(given.out, in_lists.out);

    setenv("KAVORN_STATIONS", lists.c_str(), 1);
    Result set = run_in(work / "empty", work, KAVORN_FIND, {"wspr"});
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(set.out, in_lists.out);
    setenv("KAVORN_STATIONS", (work / "nowhere").c_str(), 1);
    // The option wins, and the setting is not complained about although its folder does not exist.
    Result option_first = run_in(work / "empty", work, KAVORN_FIND, {"--stations", lists.string(), "wspr"});
    EXPECT_EQ(option_first.code, 0) << option_first.err;
    // Started in work, where stations/ would do: a wrong setting is an error, and is not passed
    // over for the next folder.
    Result set_wrong = run_in(work, work, KAVORN_FIND, {"wspr"});  // before stations/ here
    EXPECT_EQ(set_wrong.code, 2);
    EXPECT_EQ(set_wrong.err, "kavorn-find: no such folder: " + (work / "nowhere").string() + "\n");
    // Left set, it would send later tests in this process to a folder that does not exist.
    unsetenv("KAVORN_STATIONS");
}

TEST_F(FindProgram, HelpAndVersion)
{
    Result help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: kavorn-find ")) << help.out;
    // Looks for parts, so the help's wording can change as long as these options and headings
    // stay.
    for (const char* part : {"--near ZIP", "--near LAT,LON", "--near CALL", "--within KM", "--limit N",
                             "--date DAY", "--sort margin", "--stations DIR", "--csv", "magnetic_bearing",
                             "-h, --help", "--version", "Exit status:", "Examples:"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(run({"-h"}).out, help.out);
    Result version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    // Starts from a std::string, because two string literals cannot be joined with +.
    EXPECT_EQ(version.out, std::string("kavorn-find ") + KAVORN_VERSION +
                               "\nCopyright (c) 2026 the Kavorn authors; the MIT licence.\n");
}

}  // namespace
