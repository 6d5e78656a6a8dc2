// The magnetic model against NOAA's own test values, its years, its
// refusal near the poles, and damaged coefficient files.
#include "reception/magnetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/reception/scratch_folder.h"

using namespace reception;

namespace {

// Checks the coefficient loader, the field computation, the compass declination and the bearing
// arithmetic, each against fixed expected numbers or exact messages. Tests of computed values
// share one model, loaded from the data folder on first use and then kept. The accuracy test reads
// its expected rows from a text file next to the coefficients. Damage tests alter one line of the
// real coefficient text, write it to a scratch folder of their own and load from there, so the
// shared model is untouched.
const MagneticModel& shipped() {
    static MagneticModel model = [] {
        MagneticModel m;
        std::string error;
        // ADD_FAILURE rather than ASSERT, because ASSERT returns void and this lambda must return
        // a model. The load runs once, so a failure is reported only in the first test that asks
        // for the model.
        if (!load_magnetic_model(KAVORN_DATA_DIR, m, error)) ADD_FAILURE() << error;
        return m;
    }();
    return model;
}

struct TestValue {
    double year, height_km, latitude, longitude, declination, x, y, z;
};

// NOAA's rows: year, height, latitude, longitude, D, X, Y, Z.
std::vector<TestValue> noaa_values() {
    // A file that can't be opened gives no rows and no message here; the caller's check on the
    // number of rows catches it.
    std::ifstream in(std::string(KAVORN_DATA_DIR) + "/wmm/WMM2025-test-values.txt");
    std::vector<TestValue> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        TestValue v;
        // The chain fails if any of the eight numbers is missing or malformed. Such a row is
        // reported and left out, and reading goes on with the next line.
        if (fields >> v.year >> v.height_km >> v.latitude >> v.longitude >> v.declination >> v.x >> v.y >> v.z)
            rows.push_back(v);
        else
            ADD_FAILURE() << "not a test value: " << line;
    }
    return rows;
}

const std::string& shipped_cof() {
    static std::string text = reception_test::file_text(std::string(KAVORN_DATA_DIR) + "/wmm/WMM.COF");
    return text;
}

// The shipped file with its line `number` (from 1) replaced, or cut there.
std::string with_line(int number, const std::string* replacement) {
    std::istringstream in(shipped_cof());
    std::string out, line;
    // Counting starts at 1 to match the line numbers in the loader's messages. A null replacement
    // stops before line `number`, so a cut at 50 leaves 49 lines.
    for (int k = 1; std::getline(in, line); ++k) {
        if (k == number) {
            if (!replacement) return out;
            line = *replacement;
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace

TEST(MagneticModel, ReadsTheCoefficientFile) {
    const MagneticModel& m = shipped();
    // Exact comparison is fair here: the loader's number and the literal come from the same
    // decimal text and should round to the same double.
    EXPECT_EQ(m.epoch, 2025.0);
    EXPECT_EQ(m.g[1][0], -29351.8);
    EXPECT_EQ(m.g[1][1], -1410.8);
    EXPECT_EQ(m.h[1][1], 4545.4);
    EXPECT_EQ(m.h_dot[1][1], -21.5);
    EXPECT_EQ(m.g_dot[2][0], -11.6);
    // Degree 12 order 12 is the last coefficient row, so these two show that reading got to the
    // end and to the last column.
    EXPECT_EQ(m.g[12][12], -0.7);
    EXPECT_EQ(m.h_dot[12][12], -0.1);
}

TEST(MagneticModel, AgreesWithEveryOneOfNoaasTestValues) {
    std::vector<TestValue> values = noaa_values();
    // Without this stop, an empty list would let the loop below pass having checked nothing.
    ASSERT_EQ(values.size(), 14u);
    for (const TestValue& v : values) {
        SCOPED_TRACE(testing::Message() << v.year << " " << v.height_km << " km " << v.latitude << " "
                                        << v.longitude);
        MagneticElements e = magnetic_elements(shipped(), v.latitude, v.longitude, v.height_km, v.year);
        // D is printed to 0.01 degree, X, Y and Z to a millionth of a nT.  Y
        // and Z agree to the last digit but one; X, by its own sum, to a
        // thousandth of a nT (NOAA asks a port for 1 nT).
        EXPECT_NEAR(e.declination_deg, v.declination, 0.005);
        EXPECT_NEAR(e.north_nt, v.x, 1e-3);
        EXPECT_NEAR(e.east_nt, v.y, 1e-5);
        EXPECT_NEAR(e.down_nt, v.z, 1e-5);
        // H, F, D and I follow from NOAA's X, Y and Z.
        double h = std::hypot(v.x, v.y);
        EXPECT_NEAR(e.horizontal_nt, h, 1e-3);
        EXPECT_NEAR(e.total_nt, std::hypot(h, v.z), 1e-3);
        EXPECT_NEAR(e.inclination_deg, std::atan2(v.z, h) * 180 / std::numbers::pi, 1e-6);
        // A much tighter check than the printed D allows: the angle is worked out again from X and
        // Y. atan2 takes east first, then north, which keeps the sign and the quadrant.
        EXPECT_NEAR(e.declination_deg, std::atan2(v.y, v.x) * 180 / std::numbers::pi, 1e-6);
    }
}

TEST(MagneticModel, FiniteAtTheGeographicPoles) {
    // The usual formula for the east part divides by the cosine of the latitude, which is zero at
    // a pole. The result there must be finite and within 1 nT of the field 0.0001 degree away,
    // roughly 11 m.
    for (double latitude : {90.0, -90.0}) {
        MagneticElements e = magnetic_elements(shipped(), latitude, 0, 0, 2026);
        MagneticElements beside = magnetic_elements(shipped(), latitude > 0 ? 89.9999 : -89.9999, 0, 0, 2026);
        EXPECT_TRUE(std::isfinite(e.east_nt) && std::isfinite(e.declination_deg)) << latitude;
        EXPECT_NEAR(e.north_nt, beside.north_nt, 1) << latitude;
        EXPECT_NEAR(e.east_nt, beside.east_nt, 1) << latitude;
        EXPECT_NEAR(e.down_nt, beside.down_nt, 1) << latitude;
    }
}

TEST(CompassDeclination, OnlyInTheModelsYears) {
    // Austin, Texas: about 3 degrees east.
    struct Case {
        double year;
        bool given;
        // The year in the message is rounded away from the covered range. To the nearest
        // hundredth, 2024.999 would read 2025.00 and 2030.001 would read 2030.00, both of which
        // the same sentence calls covered.
        const char* why;
    } cases[] = {
        {2025.0, true, ""},
        {2027.0, true, ""},
        {2030.0, true, ""},
        {2024.999, false,
         "The magnetic model covers 2025.0 to 2030.0, and 2024.99 is outside it, so there is no magnetic bearing."},
        {2030.001, false,
         "The magnetic model covers 2025.0 to 2030.0, and 2030.01 is outside it, so there is no magnetic bearing."},
        {1999.5, false,
         "The magnetic model covers 2025.0 to 2030.0, and 1999.50 is outside it, so there is no magnetic bearing."},
    };
    for (const Case& c : cases) {
        // Starting with text in it shows that a successful call clears the reason.
        std::string why = "left over";
        std::optional<double> d = compass_declination(shipped(), 30.270569, -97.742589, c.year, why);
        EXPECT_EQ(d.has_value(), c.given) << c.year;
        EXPECT_EQ(why, c.why) << c.year;
        if (d) {
            EXPECT_GT(*d, 2.0) << c.year;
            EXPECT_LT(*d, 4.5) << c.year;
            // The compass declination is the model's own value at height 0, with no rounding or
            // adjustment.
            EXPECT_DOUBLE_EQ(*d, magnetic_elements(shipped(), 30.270569, -97.742589, 0, c.year).declination_deg);
        }
    }
}

TEST(CompassDeclination, NoneWhereTheHorizontalFieldIsTooWeak) {
    // NOAA's first test place, near the north magnetic pole, at the ground:
    // H about 1500 nT.  Near the south magnetic pole as well.
    struct Case {
        double latitude, longitude;
    } cases[] = {{89, -121}, {-64, 136}};
    for (const Case& c : cases) {
        std::string why;
        // The strength comes from the model, not from a literal, because the expected message
        // below quotes it to the nearest nT.
        double h = magnetic_elements(shipped(), c.latitude, c.longitude, 0, 2025.5).horizontal_nt;
        // Makes sure the place really lies under the limit; otherwise a refusal would prove
        // nothing about it.
        ASSERT_LT(h, least_compass_horizontal_nt) << c.latitude;
        EXPECT_FALSE(compass_declination(shipped(), c.latitude, c.longitude, 2025.5, why)) << c.latitude;
        char expected[200];
        std::snprintf(expected, sizeof expected,
                      "Near the magnetic pole the field's horizontal part is %.0f nT, below 2000 nT, too weak for "
                      "a compass, so there is no magnetic bearing.",
                      h);
        EXPECT_EQ(why, expected);
    }
    // Further south of the north pole the compass works again.
    std::string why;
    EXPECT_TRUE(compass_declination(shipped(), 80, -96, 2025.5, why)) << why;
}

// 10 less 15 is -5 and must come out as 355; 359.5 less -0.5 is 360 and must come out as 0. Inputs
// outside the circle, such as 720 and -30, are brought into it too.
TEST(MagneticBearing, TrueBearingLessDeclinationInADegreeCircle) {
    struct Case {
        double true_bearing, declination, magnetic;
    } cases[] = {
        {90, 3, 87},    {10, 15, 355},   {350, -15, 5},  {0, 0, 0},          {359.5, -0.5, 0},
        {0, 180, 180},  {180, -180, 0},  {720, 0, 0},    {-30, 0, 330},      {0, 1e-14, 0},
    };
    for (const Case& c : cases) {
        double b = magnetic_bearing(c.true_bearing, c.declination);
        EXPECT_NEAR(b, c.magnetic, 1e-9) << c.true_bearing << " less " << c.declination;
        EXPECT_GE(b, 0);
        // The hard case is 0 less 1e-14. Adding 360 to -1e-14 rounds to exactly 360 in a double,
        // so wrapping once by addition would break this upper bound.
        EXPECT_LT(b, 360);
    }
}

TEST(MagneticModel, ADamagedFileIsToldWithItsNameAndLine) {
    std::string bad_header = "WMM-2025 2025.0";
    std::string five_fields = "  1  1   -1410.8    4545.4        9.7";
    // The decimal comma leaves "-21" readable at the front, so the field must be rejected for what
    // follows the number.
    std::string not_number = "  1  1   -1410.8    4545.4        9.7      -21,5";
    std::string degree_13 = " 13  0      1.0       0.0        0.0        0.0";
    std::string order_high = "  2  3      1.0       0.0        0.0        0.0";
    std::string twice = "  1  0  -29351.8       0.0       12.0        0.0";
    struct Case {
        std::string text;
        std::string error;  // after the file's name
    } cases[] = {
        {with_line(1, &bad_header), ": line 1: not a header that starts with the model's epoch, a decimal year"},
        {with_line(3, &five_fields), ": line 3: 5 fields, not 6 (n m g h g-dot h-dot)"},
        {with_line(3, &not_number), ": line 3: \"-21,5\" is not a number"},
        {with_line(4, &degree_13),
         ": line 4: degree 13 and order 0 are not a degree 1 to 12 and an order 0 to the degree"},
        {with_line(4, &order_high),
         ": line 4: degree 2 and order 3 are not a degree 1 to 12 and an order 0 to the degree"},
        {with_line(3, &twice), ": line 3: degree 1 order 0 comes a second time"},
        {with_line(50, nullptr), ": degree 9 order 4 is missing (the file has 49 lines)"},
        {with_line(92, nullptr), ": no row of 9s after the coefficients (the file has been cut short)"},
        {"", ": line 1: not a header that starts with the model's epoch, a decimal year"},
    };
    for (const Case& c : cases) {
        reception_test::ScratchFolder folder;
        folder.write("wmm/WMM.COF", c.text);
        MagneticModel m;
        // A marker no real file would give, so that a load which fails halfway but has already
        // written the epoch is noticed.
        m.epoch = 1;
        std::string error;
        EXPECT_FALSE(load_magnetic_model(folder.name(), m, error)) << c.error;
        EXPECT_EQ(error, folder.name() + "/wmm/WMM.COF" + c.error);
        EXPECT_EQ(m.epoch, 1) << "a failed load leaves the model as it was";
    }
}

TEST(MagneticModel, AMissingFileIsToldByName) {
    reception_test::ScratchFolder folder;
    MagneticModel m;
    std::string error;
    EXPECT_FALSE(load_magnetic_model(folder.name(), m, error));
    // The folder exists but has no wmm folder in it; the reason is the system's own text for a
    // missing path.
    EXPECT_EQ(error, folder.name() + "/wmm/WMM.COF: No such file or directory");
}
