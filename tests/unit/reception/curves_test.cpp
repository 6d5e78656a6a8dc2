// The FCC's curves as the reception room reads them: the method's rules,
// the FCC program's own answers, and the shipped tables themselves.
#include "reception/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/reception/scratch_folder.h"

using namespace reception;

namespace {

// The tables are read once, on the first call, and shared by the tests that follow in the same
// process. A failed load is recorded against the test that made that first call; ADD_FAILURE is
// used because the ASSERT macros cannot stand in a function that returns a value.
const CurveTables& shipped() {
    static CurveTables tables = [] {
        CurveTables t;
        std::string error;
        if (!load_curves(KAVORN_DATA_DIR, t, error)) ADD_FAILURE() << error;
        return t;
    }();
    return tables;
}

// Power is in kilowatts, height in metres, distance in kilometres. Where predict gives nothing,
// the failure is recorded and NaN is returned: every comparison with NaN that these tests make
// fails too, and an empty optional is never read.
Fields fields(int channel, double erp_kw, double haat_m, double km) {
    std::optional<Fields> f = predict(shipped(), channel, erp_kw, haat_m, km);
    EXPECT_TRUE(f.has_value()) << "channel " << channel << " at " << km << " km";
    return f.value_or(Fields{NAN, NAN, NAN});
}

// The field is 106.92 at 1 km from 1 kW. Ten times the distance takes off 20 dB, ten times the
// power adds 10: 0.1 km and 1000 kW give 106.92 + 20 + 30 = 156.92. The distance must be above
// zero, since the logarithm of 0 is minus infinity.
double free_space(double km, double erp_kw) { return 106.92 - 20 * std::log10(km) + 10 * std::log10(erp_kw); }

}  // namespace

// The channels on both sides of each band edge, 6 and 7, 13 and 14, are here because a limit off
// by one shows only there.
TEST(Bands, ChannelsByBand) {
    struct Case {
        int channel;
        Band band;
        const char* name;
    } cases[] = {{2, Band::vhf_low, "VHF-low"},   {6, Band::vhf_low, "VHF-low"},
                 {7, Band::vhf_high, "VHF-high"}, {13, Band::vhf_high, "VHF-high"},
                 {14, Band::uhf, "UHF"},          {36, Band::uhf, "UHF"},
                 {69, Band::uhf, "UHF"}};
    for (const Case& c : cases) {
        EXPECT_EQ(band_of(c.channel), c.band) << c.channel;
        EXPECT_EQ(band_name(band_of(c.channel)), c.name) << c.channel;
    }
}

TEST(Curves, OnANodeTheTableValueItself) {
    // 304.8 m (1000 ft) and 16.09344 km (10 miles), 1 kW: the tables' own cells.
    struct Case {
        int channel;
        double f50_50, f50_10;
    } cases[] = {{3, 72.0, 72.3}, {9, 75.0, 75.3}, {20, 72.0, 72.3}};
    for (const Case& c : cases) {
        // 1 kW adds 10 * log10(1) = 0 dB, so the cell comes back without a shift.
        Fields f = fields(c.channel, 1, 304.8, 16.09344);
        EXPECT_NEAR(f.f50_50, c.f50_50, 1e-9) << c.channel;
        EXPECT_NEAR(f.f50_10, c.f50_10, 1e-9) << c.channel;
    }
}

TEST(Curves, EveryNodeOfEveryTable) {
    // The surface passes through every cell of the tables the method reads
    // (F(50,50) from 1.5 km, F(50,10) from 15 km), 1 kW and 10 kW alike.
    int channel_of_band[3] = {2, 7, 14};
    // The index b stands for the band in three places at once: the channel list, the table arrays
    // and the cast to Band. Their orders must agree, or a cell is compared with another band's
    // field.
    for (int b = 0; b < 3; ++b) {
        for (bool ten : {false, true}) {
            const AkimaSurface& s = ten ? shipped().f50_10[b] : shipped().f50_50[b];
            for (size_t i = 0; i < s.x.size(); ++i) {
                // predict gives no field beyond this distance, so a table row out there has
                // nothing to be compared with.
                if (s.x[i] > farthest_km) continue;
                for (size_t j = 0; j < s.y.size(); ++j) {
                    Fields f = fields(channel_of_band[b], 10, s.y[j], s.x[i]);
                    double got = ten ? f.f50_10 : f.f50_50;
                    // Cells are stored distance by distance, with all heights of one distance side
                    // by side, hence i * (number of heights) + j. The tables hold the field for 1
                    // kW; the 10 kW asked for adds 10 dB.
                    ASSERT_NEAR(got, s.z[i * s.y.size() + j] + 10, 1e-9)
                        << band_name(Band(b)) << (ten ? " F(50,10)" : " F(50,50)") << " at " << s.x[i] << " km, "
                        << s.y[j] << " m";
                }
            }
        }
    }
}

TEST(Curves, FreeSpaceCloserThanOneAndAHalfKilometres) {
    struct Case {
        int channel;
        double erp_kw, haat_m, km, expected;
    } cases[] = {
        {2, 10, 300, 1.49, free_space(1.49, 10)},
        {9, 100, 30, 1.0, free_space(1.0, 100)},
        {30, 1000, 600, 0.5, free_space(0.5, 1000)},
        // At the tower the distance is taken as 100 m: a finite field.
        {30, 1000, 600, 0.0, free_space(0.1, 1000)},
        {30, 1000, 600, 0.05, free_space(0.1, 1000)},
    };
    for (const Case& c : cases) {
        Fields f = fields(c.channel, c.erp_kw, c.haat_m, c.km);
        EXPECT_NEAR(f.f50_50, c.expected, 1e-9) << c.km << " km";
        // Exact equality holds here: one value serves for both fields, and F(50,90), twice the
        // first less the second, is then that same value without rounding.
        EXPECT_EQ(f.f50_10, f.f50_50);
        EXPECT_EQ(f.f50_90, f.f50_50);
    }
    // From 1.5 km on, the curves, extrapolated below their first row.
    Fields at = fields(2, 10, 300, 1.5);
    // Index 0 is the VHF-low table, to which channel 2 belongs, and the 10 added is for 10 kW.
    EXPECT_DOUBLE_EQ(at.f50_50, akima_value(shipped().f50_50[0], 1.5, 300) + 10);
    // The two formulas must lie apart at this point, or the check above could not tell which of
    // them was used at exactly 1.5 km.
    EXPECT_GT(std::fabs(at.f50_50 - free_space(1.5, 10)), 0.5);
}

TEST(Curves, HeightTakenAsThirtyMetresBelowAndSixteenHundredAbove) {
    // One channel from each band, so that all three pairs of tables are read.
    for (int channel : {4, 10, 25}) {
        for (double km : {5.0, 40.0, 180.0}) {
            Fields at30 = fields(channel, 50, 30, km);
            for (double low : {29.9, 10.0, 0.0, -80.0}) {
                Fields f = fields(channel, 50, low, km);
                // Compared exactly, not within a tolerance: a height below the limit must follow
                // the same arithmetic as the limit itself.
                EXPECT_EQ(f.f50_50, at30.f50_50) << low << " m, " << km << " km";
                EXPECT_EQ(f.f50_10, at30.f50_10) << low << " m, " << km << " km";
            }
            Fields at1600 = fields(channel, 50, 1600, km);
            for (double high : {1600.1, 2000.0, 9000.0}) {
                Fields f = fields(channel, 50, high, km);
                EXPECT_EQ(f.f50_50, at1600.f50_50) << high << " m, " << km << " km";
                EXPECT_EQ(f.f50_10, at1600.f50_10) << high << " m, " << km << " km";
            }
            // The limits are not the tables' end nodes (30.48 m, 1524 m): the
            // surface goes on past them.
            EXPECT_LT(at30.f50_50, fields(channel, 50, 30.48, km).f50_50 - 0.01);
            // Of the three distances only 180 km passes this condition, so growth beyond the last
            // height is demanded there alone.
            if (km > 100) {
                EXPECT_GT(at1600.f50_50, fields(channel, 50, 1524, km).f50_50 + 0.1);
            }
        }
    }
}

TEST(Curves, FiftyTenIsFiftyFiftyBelowFifteenKilometres) {
    int channels[3] = {3, 11, 40};
    for (int b = 0; b < 3; ++b) {
        int channel = channels[b];
        // One metre short of the 15 km limit, so a change seen between the two calls comes from
        // the switch of tables and not from the distance.
        Fields below = fields(channel, 100, 400, 14.999);
        EXPECT_EQ(below.f50_10, below.f50_50);
        EXPECT_EQ(below.f50_90, below.f50_50);
        // From 15 km on, its own table, extrapolated below its first row at
        // 16.09 km: a step at 15 km, whichever way it goes.
        Fields at = fields(channel, 100, 400, 15);
        // 100 kW adds 20 dB to the table's 1 kW value.
        EXPECT_DOUBLE_EQ(at.f50_10, akima_value(shipped().f50_10[b], 15, 400) + 20) << channel;
        EXPECT_GT(std::fabs(at.f50_10 - at.f50_50), 0.01) << channel;
        // F(50,50) stays on its own table across the limit, so it must show no step where F(50,10)
        // has one.
        EXPECT_NEAR(at.f50_50, below.f50_50, 0.01) << channel;
        // F(50,90) lies as far below F(50,50) as F(50,10) lies above it: 72.0 and 72.3 give 2 *
        // 72.0 - 72.3 = 71.7.
        EXPECT_NEAR(at.f50_90, 2 * at.f50_50 - at.f50_10, 1e-12);
    }
}

TEST(Curves, NoFieldPastThreeHundredKilometresOrWithNoPower) {
    // The limit itself still has a field; the next line goes one metre beyond it.
    EXPECT_TRUE(predict(shipped(), 20, 1000, 600, 300).has_value());
    EXPECT_FALSE(predict(shipped(), 20, 1000, 600, 300.001).has_value());
    EXPECT_FALSE(predict(shipped(), 5, 1000, 600, 1000).has_value());
    // Zero or negative power has no finite value in decibels, so the answer is empty rather than
    // infinite or NaN.
    EXPECT_FALSE(predict(shipped(), 20, 0, 600, 50).has_value());
    EXPECT_FALSE(predict(shipped(), 20, -3, 600, 50).has_value());
}

TEST(Curves, TheFccProgramsOwnAnswers) {
    // All 48 cases of reference-values.csv.  The issue asks for 0.1 dB; the
    // method lands within 0.015 dB of the FCC's single-precision program
    // (0.001 inside the grid), so 0.02 dB catches a wrong repair of a cell
    // that 0.1 dB would let through.
    std::ifstream in(std::string(KAVORN_DATA_DIR) + "/fcc-curves/reference-values.csv");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // The rows are read by position, so a changed column order has to stop the test here, before
    // numbers are compared with the wrong field.
    ASSERT_EQ(line, "channel,erp_kw,haat_m,distance_km,f50_50_dbu,f50_10_dbu,f50_90_dbu");
    int cases = 0;
    while (std::getline(in, line)) {
        int channel;
        double erp, haat, km, f50, f10, f90;
        // sscanf returns how many values it converted. With fewer than 7 some variables would be
        // unset, so the test ends before using them; a blank line ends it as well.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%lf,%lf,%lf", &channel, &erp, &haat, &km, &f50, &f10, &f90),
                  7)
            << line;
        ++cases;
        Fields f = fields(channel, erp, haat, km);
        EXPECT_NEAR(f.f50_50, f50, 0.02) << "case " << cases << ": " << line;
        EXPECT_NEAR(f.f50_10, f10, 0.02) << "case " << cases << ": " << line;
        // This field is twice F(50,50) less F(50,10), so it takes on the errors of both, the first
        // one doubled. Its tolerance is wider for that reason.
        EXPECT_NEAR(f.f50_90, f90, 0.04) << "case " << cases << ": " << line;
    }
    // Without the count, a file cut short would pass with the few rows it still had.
    EXPECT_EQ(cases, 48);
}

TEST(ShippedCurves, MonotoneWhereThePhysicsSaysSo) {
    // The field never falls as the antenna rises and always falls with the
    // distance; the field exceeded 10 % of the time is no lower than the one
    // exceeded half of it, to the tables' reading of 0.1 dB.  Lost decimals
    // and signs (0.2 read as 2) break these.
    for (int b = 0; b < 3; ++b) {
        // Pointers, so that the surfaces are not copied and the next line can tell by address
        // which table is in hand.
        for (const AkimaSurface* s : {&shipped().f50_50[b], &shipped().f50_10[b]}) {
            const char* which = s == &shipped().f50_50[b] ? "F(50,50)" : "F(50,10)";
            size_t ny = s->y.size();
            for (size_t i = 0; i < s->x.size(); ++i) {
                for (size_t j = 0; j < ny; ++j) {
                    double z = s->z[i * ny + j];
                    std::string where = std::string(band_name(Band(b))) + " " + which + " at " +
                                        std::to_string(s->x[i]) + " km, " + std::to_string(s->y[j]) + " m";
                    // At the last height, index j + 1 would land on the first height of the next
                    // distance, not on a greater height of this one. The last distance likewise
                    // has no row after it.
                    if (j + 1 < ny) {
                        // Equal neighbours are allowed with height, but not with distance, where
                        // the check below is strict.
                        EXPECT_LE(z, s->z[i * ny + j + 1]) << where;
                    }
                    if (i + 1 < s->x.size()) {
                        EXPECT_GT(z, s->z[(i + 1) * ny + j]) << where;
                    }
                }
            }
        }
        const AkimaSurface &f50 = shipped().f50_50[b], &f10 = shipped().f50_10[b];
        // One height count and one index j serve both tables below, which relies on the two having
        // the same heights in the same order.
        size_t ny = f50.y.size();
        int common = 0;
        for (size_t i = 0; i < f10.x.size(); ++i) {
            for (size_t k = 0; k < f50.x.size(); ++k) {
                // The two tables do not start at the same distance, so rows are paired by distance
                // and not by index. The small tolerance absorbs rounding in the decimal values.
                if (std::fabs(f50.x[k] - f10.x[i]) > 1e-9) continue;
                ++common;
                // The 0.1 is the allowance for reading the curves; the further 1e-9 lets a
                // difference of exactly 0.1 pass despite binary rounding.
                for (size_t j = 0; j < ny; ++j)
                    EXPECT_GE(f10.z[i * ny + j], f50.z[k * ny + j] - 0.1 - 1e-9)
                        << band_name(Band(b)) << " at " << f10.x[i] << " km, " << f10.y[j] << " m";
            }
        }
        // If the distances stopped matching, the loops above would compare nothing and pass. The
        // count rules that out.
        EXPECT_EQ(common, 20) << band_name(Band(b));
    }
}

TEST(CurveFiles, AMissingOrDamagedTableIsNamed) {
    using reception_test::ScratchFolder;
    const std::string shipped_uhf =
        reception_test::file_text(std::string(KAVORN_DATA_DIR) + "/fcc-curves/f50-50-uhf.csv");
    // Changes the first occurrence only, in a fresh copy of the shipped text. If the text to
    // change is no longer in the table, the failure is recorded and replace then throws on the
    // npos position, so a case cannot go on with an undamaged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = shipped_uhf;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;  // of f50-50-uhf.csv; none: the file is missing
        bool present;
        std::string error;  // after the file's name
    } cases[] = {
        {"", false, ""},
        {"", true, ": line 1: not a header"},
        {"\n", true, ": line 1: not a header"},
        {replaced("distance_km", "km"), true, ": line 1: not a header"},
        {replaced("haat_60.96m", "haat_20m"), true, ": line 1: \"haat_20m\" is not a height above the one before"},
        {replaced("92,97.9,", "92,,"), true, ": line 2: \"\" is not a number"},
        {replaced("92,97.9,", "92,97.9x,"), true, ": line 2: \"97.9x\" is not a number"},
        {replaced("92,97.9,", "92,"), true, ": line 2: 13 fields, not 14"},
        {replaced("3.218688,", "1.5,"), true, ": line 3: \"1.5\" is not a distance beyond the one before"},
        {shipped_uhf.substr(0, shipped_uhf.find("4.828032")), true, ": 2 distances; a table needs three or more"},
    };
    for (const Case& c : cases) {
        ScratchFolder data;
        // The other five tables are written as shipped, so the file under test is the one possible
        // cause of an error.
        for (const char* name : {"f50-50-vhf-low.csv", "f50-10-vhf-low.csv", "f50-50-vhf-high.csv",
                                 "f50-10-vhf-high.csv", "f50-10-uhf.csv"})
            data.write(std::string("fcc-curves/") + name,
                       reception_test::file_text(std::string(KAVORN_DATA_DIR) + "/fcc-curves/" + name));
        if (c.present) data.write("fcc-curves/f50-50-uhf.csv", c.text);
        CurveTables tables;
        std::string error;
        EXPECT_FALSE(load_curves(data.name(), tables, error));
        std::string file = data.name() + "/fcc-curves/f50-50-uhf.csv";
        // Stops the test on a mismatch because the file name's length is the offset for the checks
        // below: substr throws when the offset is beyond the end of the text.
        ASSERT_EQ(error.substr(0, file.size()), file) << error;
        if (c.present) {
            // Only the beginning of the message is compared, so words may follow the expected
            // part.
            EXPECT_EQ(error.substr(file.size(), c.error.size()), c.error) << error;
        } else {
            // The wording for a missing file is left open: more than two characters must follow
            // the name, which a bare colon and space would not satisfy.
            EXPECT_GT(error.size(), file.size() + 2) << "the reason: " << error;
        }
    }
}
