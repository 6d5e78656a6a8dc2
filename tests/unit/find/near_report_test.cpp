// The report of the stations near a place, over lists of made-up stations
// and a data folder whose FCC list holds rows for some of them: the curves
// and the other data files are the project's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "reception/magnetic.h"
#include "reception/service.h"
#include "tools/find/near_report.h"
#include "tools/import/import_lists.h"
#include "tools/import/list_writer.h"
#include "tools/import/state_table.h"

namespace fs = std::filesystem;

namespace {

// Round a place at 40 N, 100 W.  At the place itself the field is free
// space's at the 100 m the distance is taken as at least: 106.92 dBu for
// 1 kW at 1 km, + 20 dB for a tenth of the distance, + 10 log10 ERP(kW):
// 136.9 dBu for 10 kW.  The FCC's list for them: KNDA non-directional,
// KDAA directional, KCHN on channel 30 where the list has it on 31, KFRA
// and KFRD at the edge of reception, KLOW on VHF-low with a quoted city,
// KFAR past 300 km.
const fs::path fcc_fixture = fs::path(FIXTURE_FOLDER) / "fcc-rows-round-a-place.csv";

std::string read_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Its header line, for a list of other rows.
std::string fcc_header()
{
    std::string text = read_text(fcc_fixture);
    return text.substr(0, text.find('\n') + 1);
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

import::Station station(const char* call, int channel, const char* city, const char* erp, const char* haat,
                        const char* lat)
{
    return {call, channel, city, erp, haat, lat, "100-00-00W"};
}

class NearReport : public testing::Test {
protected:
    fs::path work;
    find::NearQuery query;

    void SetUp() override
    {
        work = fs::path(testing::TempDir()) / ("near-report-" + std::to_string(std::random_device()()));
        fs::path lists = work / "stations", data = work / "data";
        fs::create_directories(lists);
        fs::create_directories(data);
        for (const char* shared : {"fcc-curves", "wmm", "zcta"})
            if (fs::exists(fs::path(DATA_FOLDER) / shared))
                fs::copy(fs::path(DATA_FOLDER) / shared, data / shared, fs::copy_options::recursive);
        fs::copy_file(fcc_fixture, data / "fcc-tv-stations-2017.csv");
        import::Imported imported;
        auto add = [&](const char* postal, import::Station s) {
            imported.lists[import::state_by_postal(postal)->number - 1].push_back(s);
        };
        add("NE", station("KNDA", 14, "PLACE", "10", "100", "40-00-00N"));
        add("NE", station("KDAA", 30, "PLACE", "10", "100", "40-00-00N"));
        add("NE", station("KNEW", 30, "PLACE", "10", "100", "40-00-00N"));  // added by hand
        add("NE", station("KCHN", 31, "PLACE", "10", "100", "40-00-00N"));
        add("NE", station("KFRA", 14, "EDGE", "1000", "30", "40-40-00N"));
        add("NE", station("KFRD", 14, "EDGE", "1000", "30", "40-40-00N"));
        add("NE", station("KLOW", 5, "NORTH, ETC.", "100", "300", "41-00-00N"));
        add("SD", station("KFAR", 9, "FAR", "100", "300", "44-00-00N"));
        for (auto& list : imported.lists)
            import::sort_stations(list);
        import::write_lists(lists, imported);
        query.stations_folder = lists.string();
        query.data_folder = data.string();
        query.place = "40,-100";
        query.date = {2027, 1, 1};
    }
    void TearDown() override { fs::remove_all(work); }

    find::NearReport report()
    {
        find::NearOutcome outcome = find::near_report(query);
        EXPECT_TRUE(outcome.report) << outcome.error;
        return outcome.report ? *outcome.report : find::NearReport{};
    }

    std::string error()
    {
        find::NearOutcome outcome = find::near_report(query);
        EXPECT_FALSE(outcome.report);
        return outcome.error;
    }
};

std::string cell(const find::NearReport& r, const std::vector<std::string>& row, const char* column)
{
    return row.at(find::column_index(r, column));
}

std::map<std::string, std::vector<std::string>> rows_by_call(const find::NearReport& r)
{
    std::map<std::string, std::vector<std::string>> by_call;
    for (const std::vector<std::string>& row : r.rows)
        by_call[cell(r, row, "call")] = row;
    return by_call;
}

TEST_F(NearReport, ColumnsAreTheCsvs)
{
    find::NearReport r = report();
    EXPECT_EQ(r.columns, (std::vector<std::string>{"km", "miles", "bearing", "call", "channel", "city", "state",
                                                    "erp_kw", "haat_m", "magnetic_bearing", "band", "field_50_dbu",
                                                    "field_90_dbu", "threshold_dbu", "margin_db", "reception",
                                                    "directional"}));
    for (const std::vector<std::string>& row : r.rows)
        EXPECT_EQ(row.size(), r.columns.size());
}

// Every cell but the magnetic bearing, which the next test checks.
struct Expected {
    const char* call;
    std::vector<std::string> cells;
};

TEST_F(NearReport, EachStationsReception)
{
    const std::vector<Expected> expected = {
        // UHF channel 14 at 473 MHz: 41 - 20 log10(615 / 473) = 38.7.
        {"KNDA", {"0.0", "0.0", "", "KNDA", "14", "PLACE", "NE", "10", "100", "", "UHF", "136.9", "136.9", "38.7",
                  "98.2", "strong", "no"}},
        // Directional in its FCC row: one class lower.  Channel 30, 569 MHz.
        {"KDAA", {"0.0", "0.0", "", "KDAA", "30", "PLACE", "NE", "10", "100", "", "UHF", "136.9", "136.9", "40.3",
                  "96.6", "moderate", "yes"}},
        // Not in the FCC's list at all, or not on the channel its row has.
        {"KNEW", {"0.0", "0.0", "", "KNEW", "30", "PLACE", "NE", "10", "100", "", "UHF", "136.9", "136.9", "40.3",
                  "96.6", "moderate", "yes"}},
        {"KCHN", {"0.0", "0.0", "", "KCHN", "31", "PLACE", "NE", "10", "100", "", "UHF", "136.9", "136.9", "40.4",
                  "96.5", "moderate", "yes"}},
        // The curves' figures 74.1 km off: fringe, and none when directional.
        {"KFRA", {"74.1", "46.1", "0.0", "KFRA", "14", "EDGE", "NE", "1000", "30", "*", "UHF", "44.3", "30.4", "38.7",
                  "-8.3", "fringe", "no"}},
        {"KFRD", {"74.1", "46.1", "0.0", "KFRD", "14", "EDGE", "NE", "1000", "30", "*", "UHF", "44.3", "30.4", "38.7",
                  "-8.3", "none", "yes"}},
        // Past 300 km: no field, no margin.
        {"KFAR", {"444.8", "276.4", "0.0", "KFAR", "9", "FAR", "SD", "100", "300", "*", "VHF-high", "", "", "36.0", "",
                  "none", "no"}},
    };
    query.within_km = 20000;
    find::NearReport r = report();
    auto rows = rows_by_call(r);
    ASSERT_EQ(rows.size(), 8u);
    size_t magnetic = find::column_index(r, "magnetic_bearing");
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.call);
        std::vector<std::string> got = rows[e.call];
        if (e.cells[magnetic] == "*")
            got[magnetic] = "*";
        EXPECT_EQ(got, e.cells);
    }
}

// Between the nodes and past free space: the curves' own figures, for the
// station's channel, ERP, HAAT and distance, classed as reception/ classes.
TEST_F(NearReport, FieldFromTheCurvesAtTheDistance)
{
    query.within_km = 200;
    find::NearReport r = report();
    std::vector<std::string> low = rows_by_call(r).at("KLOW");
    reception::CurveTables curves;
    std::string error;
    ASSERT_TRUE(reception::load_curves(query.data_folder, curves, error)) << error;
    std::optional<reception::Fields> f = reception::predict(curves, 5, 100, 300, 111.19);
    ASSERT_TRUE(f);
    EXPECT_EQ(cell(r, low, "km"), "111.2");
    EXPECT_EQ(cell(r, low, "city"), "NORTH, ETC.");
    EXPECT_EQ(cell(r, low, "band"), "VHF-low");
    EXPECT_NEAR(std::stod(cell(r, low, "field_50_dbu")), f->f50_50, 0.051);
    EXPECT_NEAR(std::stod(cell(r, low, "field_90_dbu")), f->f50_90, 0.051);
    EXPECT_LT(f->f50_90, f->f50_50);  // past 15 km, F(50,10) is above F(50,50)
    EXPECT_EQ(cell(r, low, "threshold_dbu"), "28.0");
    double margin = std::stod(cell(r, low, "margin_db"));
    EXPECT_NEAR(margin, std::stod(cell(r, low, "field_90_dbu")) - 28, 0.051);
    EXPECT_EQ(cell(r, low, "reception"), reception::reception_name(reception::reception_of(margin, false)));
    EXPECT_EQ(cell(r, low, "directional"), "no");
}

TEST_F(NearReport, NearestFirstOrBestMarginFirst)
{
    auto calls = [&] {
        std::vector<std::string> order;
        find::NearReport r = report();
        for (const auto& row : r.rows)
            order.push_back(cell(r, row, "call"));
        return order;
    };
    query.within_km = 20000;
    // At one distance, by state, city and the lists' order.
    EXPECT_EQ(calls(), (std::vector<std::string>{"KNDA", "KDAA", "KNEW", "KCHN", "KFRA", "KFRD", "KLOW", "KFAR"}));
    query.best_margin_first = true;
    // 98.2, 96.6 twice (nearest first among equals), 96.5, KLOW's, -8.3
    // twice, and no margin at all last.
    EXPECT_EQ(calls(), (std::vector<std::string>{"KNDA", "KDAA", "KNEW", "KCHN", "KLOW", "KFRA", "KFRD", "KFAR"}));
    // The limit keeps the best, not the nearest.
    query.limit = 5;
    EXPECT_EQ(calls(), (std::vector<std::string>{"KNDA", "KDAA", "KNEW", "KCHN", "KLOW"}));
    query.best_margin_first = false;
    query.within_km.reset();
    EXPECT_EQ(calls(), (std::vector<std::string>{"KNDA", "KDAA", "KNEW", "KCHN", "KFRA"}));
}

TEST_F(NearReport, TextKeepsTheMatches)
{
    query.text = "fr";
    query.within_km = 20000;
    find::NearReport r = report();
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.stations_read, 8);
}

// A ZIP code is its Census point, as the data folder's zcta/ has it.
TEST_F(NearReport, ZipCodeIsItsCensusPoint)
{
    query.place = "10001";
    find::NearReport r = report();
    EXPECT_EQ(r.kind, find::PlaceKind::zip_code);
    EXPECT_EQ(r.place, "10001");
    EXPECT_DOUBLE_EQ(r.latitude, 40.75065);
    EXPECT_DOUBLE_EQ(r.longitude, -73.997293);
    query.place = "00000";
    EXPECT_EQ(error(), "no ZIP code 00000 among the Census Bureau's points; give the place as LAT,LON");
}

// The magnetic bearing is the true one less the declination at the place
// on the date; outside the model's years there is none, and the report
// says why.
TEST_F(NearReport, MagneticBearingOnTheDate)
{
    reception::MagneticModel model;
    std::string error;
    ASSERT_TRUE(reception::load_magnetic_model(query.data_folder, model, error)) << error;
    query.within_km = 200;
    for (reception::Date date : {reception::Date{2025, 1, 1}, {2027, 7, 2}, {2030, 1, 1}}) {
        query.date = date;
        find::NearReport r = report();
        std::string why;
        std::optional<double> declination =
            reception::compass_declination(model, 40, -100, reception::decimal_year(date), why);
        ASSERT_TRUE(declination) << why;
        ASSERT_TRUE(r.declination_deg);
        EXPECT_DOUBLE_EQ(*r.declination_deg, *declination);
        EXPECT_EQ(r.why_no_declination, "");
        for (const auto& row : r.rows) {
            std::string bearing = cell(r, row, "bearing"), magnetic = cell(r, row, "magnetic_bearing");
            if (bearing.empty()) {
                EXPECT_EQ(magnetic, "");  // at the place: no bearing at all
                continue;
            }
            double expected = std::stod(bearing) - *declination;
            EXPECT_NEAR(std::stod(magnetic), expected < 0 ? expected + 360 : expected, 0.051);
        }
    }
    for (reception::Date date : {reception::Date{2024, 12, 31}, {2030, 1, 2}}) {
        query.date = date;
        find::NearReport r = report();
        EXPECT_FALSE(r.declination_deg);
        EXPECT_NE(r.why_no_declination.find("outside"), std::string::npos) << r.why_no_declination;
        for (const auto& row : r.rows)
            EXPECT_EQ(cell(r, row, "magnetic_bearing"), "");
    }
    // Near the north magnetic pole.
    query.place = "86,150";
    query.date = {2027, 1, 1};
    query.within_km.reset();
    find::NearReport pole = report();
    EXPECT_FALSE(pole.declination_deg);
    EXPECT_NE(pole.why_no_declination.find("magnetic pole"), std::string::npos) << pole.why_no_declination;
}

struct BadPlace {
    const char* name;
    std::string place;
    std::string error;
};

class NearReportBadPlace : public NearReport, public testing::WithParamInterface<BadPlace> {};

TEST_P(NearReportBadPlace, SaysWhy)
{
    query.place = GetParam().place;
    EXPECT_EQ(error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearReportBadPlace,
    testing::Values(BadPlace{"four_digits", "1000", "bad ZIP code \"1000\": give its five digits, as 10001"},
                    BadPlace{"six_digits", "100010", "bad ZIP code \"100010\": give its five digits, as 10001"},
                    BadPlace{"letters", "1000A", "bad ZIP code \"1000A\": give its five digits, as 10001"},
                    BadPlace{"two_digits", "40", "bad ZIP code \"40\": give its five digits, as 10001"},
                    BadPlace{"one_number", "40.5",
                             "bad place \"40.5\": give LAT,LON in decimal degrees, south and west negative, as "
                             "33.52,-86.81"},
                    BadPlace{"unknown_call", "KXYZ",
                             "no station has the call sign \"KXYZ\" (kavorn-find KXYZ lists those that contain it)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NearReport, DataFolderFaultsAreNamed)
{
    fs::path fcc = fs::path(query.data_folder) / "fcc-tv-stations-2017.csv";
    write_text(fcc, "FacID,Call,Ch,City,St,Lat,Lon,HAAT,ERP\r\n");
    EXPECT_EQ(error(), fcc.string() + ", line 1: not the FCC station list: the header has no DA column");
    // The rows of the stations found are read; the others only split.
    write_text(fcc, fcc_header() + "8,,KNDA,14,14,PLACE,NE,400000,1000000,900,100,10,XX,,\r\n");
    EXPECT_EQ(error(), fcc.string() + ", line 2: the DA column holds \"XX\", not DA or ND");
    write_text(fcc, fcc_header() + "8,,KNDA,14,14,PLACE,NE,400000,1000000,900,100,10\r\n");
    EXPECT_EQ(error(), fcc.string() + ", line 2: the row has 12 fields, the header 15: the row is cut short");
    write_text(fcc, fcc_header() + "8,,KELSE,14,14,PLACE,NE,400000,1000000,900,100,10,XX,,\r\n");
    EXPECT_TRUE(find::near_report(query).report);
    fs::remove(fcc);
    EXPECT_EQ(error(), "no FCC station list (fcc-tv-stations-YEAR.csv) in " + query.data_folder);
    fs::remove_all(fs::path(query.data_folder) / "fcc-curves");
    EXPECT_NE(error().find(query.data_folder + "/fcc-curves/"), std::string::npos);
}

// Nothing kept between calls: reports made at once on several threads are
// the report made alone.
TEST_F(NearReport, CallsAtOnceAgree)
{
    query.within_km = 20000;
    find::NearReport alone = report();
    std::vector<find::NearOutcome> outcomes(4);
    std::vector<std::thread> threads;
    for (find::NearOutcome& o : outcomes)
        threads.emplace_back([&] { o = find::near_report(query); });
    for (std::thread& t : threads)
        t.join();
    for (const find::NearOutcome& o : outcomes) {
        ASSERT_TRUE(o.report) << o.error;
        EXPECT_EQ(o.report->rows, alone.rows);
    }
}

}  // namespace

// kavorn-find and kavorn-web's panel take the same limit from the same
// question.
TEST(NearLimit, TheAskedOneElseAllWithinElseTen)
{
    EXPECT_EQ(find::near_limit(std::nullopt, false), 10u);
    EXPECT_EQ(find::near_limit(std::nullopt, true), 0u);
    EXPECT_EQ(find::near_limit(5, false), 5u);
    EXPECT_EQ(find::near_limit(5, true), 5u);
}
