// Thresholds, margins and the classes of reception.
#include "reception/service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace reception;

// Checks the steps from a channel to a class of reception, first apart and then together. A
// threshold depends on the channel, the margin is the predicted field less that threshold, and the
// class is read from the margin after rounding to a tenth. The cases sit just on either side of
// each rounding or class limit. The last test loads the curve tables and confirms that a full
// prediction joins these steps in the same way.
TEST(Threshold, ByBandFromThePlanningFactors) {
    struct Case {
        int channel;
        double dbu;
    } cases[] = {
        {2, 28},
        {6, 28},
        {7, 36},
        {13, 36},
        // 41 - 20 log10(615 / f), f = 473 + 6 (ch - 14) MHz.
        {14, 38.71972},
        {24, 39.75704},
        {36, 40.85761},
        {38, 41.02820},
        {69, 43.31681},
    };
    // Channel 38 shows the sign of the correction: its centre is 473 + 6 * 24 = 617 MHz, just
    // above 615, so its threshold is slightly over 41.
    for (const Case& c : cases) EXPECT_NEAR(threshold_dbu(c.channel), c.dbu, 5e-5) << c.channel;
    EXPECT_EQ(uhf_centre_mhz(14), 473);
    EXPECT_EQ(uhf_centre_mhz(36), 605);
}

TEST(Margin, ShownToATenthAndNeverMinusZero) {
    struct Case {
        double value, shown;
    } cases[] = {{19.96, 20.0}, {19.94, 19.9}, {-0.04, 0.0}, {-0.06, -0.1}, {-10.04, -10.0}, {42, 42}};
    for (const Case& c : cases) {
        EXPECT_EQ(to_tenth(c.value), c.shown) << c.value;
        // -0.0 equals 0.0, so the comparison above can't tell them apart. The sign bit can: -0.04
        // must give plain zero, or it would be shown as "-0.0".
        EXPECT_FALSE(std::signbit(to_tenth(c.value)) && c.shown == 0) << c.value;
    }
}

TEST(ReceptionClass, OnTheMarginAsShown) {
    struct Case {
        std::optional<double> margin;
        // A directional station drops one class; it does not lose 10 dB. At 35.0 a loss of 10 dB
        // would leave 25, still strong, but moderate is expected. None has no lower class and
        // stays.
        Reception plain, directional;
    } cases[] = {
        {35.0, Reception::strong, Reception::moderate},
        {20.0, Reception::strong, Reception::moderate},
        {19.96, Reception::strong, Reception::moderate},  // shown as 20.0
        {19.94, Reception::moderate, Reception::weak},
        {10.0, Reception::moderate, Reception::weak},
        {9.94, Reception::weak, Reception::fringe},
        {0.0, Reception::weak, Reception::fringe},
        {-0.04, Reception::weak, Reception::fringe},  // shown as 0.0
        {-0.06, Reception::fringe, Reception::none},
        {-10.0, Reception::fringe, Reception::none},
        {-10.04, Reception::fringe, Reception::none},
        {-10.06, Reception::none, Reception::none},
        {-60.0, Reception::none, Reception::none},
        {std::nullopt, Reception::none, Reception::none},  // no field: past 300 km
    };
    for (const Case& c : cases) {
        // NAN only stands in for an absent margin in the failure message; the function itself gets
        // the empty optional.
        EXPECT_EQ(reception_of(c.margin, false), c.plain) << c.margin.value_or(NAN);
        EXPECT_EQ(reception_of(c.margin, true), c.directional) << c.margin.value_or(NAN);
    }
}

TEST(ReceptionClass, NamesAndTheAntennaEachCallsFor) {
    struct Case {
        Reception reception;
        const char *name, *advice;
    } cases[] = {
        {Reception::strong, "strong", "an indoor antenna should do"},
        {Reception::moderate, "moderate", "indoor may work; attic or outdoor is better"},
        {Reception::weak, "weak", "an outdoor antenna"},
        {Reception::fringe, "fringe", "a roof antenna, high gain, perhaps a preamplifier"},
        {Reception::none, "none", "no antenna is likely to receive it"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reception_name(c.reception), c.name);
        EXPECT_EQ(antenna_advice(c.reception), c.advice);
    }
}

TEST(Prediction, FieldThresholdMarginAndClassTogether) {
    CurveTables tables;
    std::string error;
    ASSERT_TRUE(load_curves(KAVORN_DATA_DIR, tables, error)) << error;

    // Case 29 of the FCC's reference values: channel 14, 1000 kW, 305 m, 50 km.
    Prediction p = predict_reception(tables, 14, 1000, 305, 50, false);
    EXPECT_EQ(p.band, Band::uhf);
    // Must stop the test here if empty, since the next lines read through the optional.
    ASSERT_TRUE(p.fields.has_value());
    EXPECT_NEAR(p.fields->f50_50, 76.845, 0.02);
    EXPECT_NEAR(p.fields->f50_90, 73.845, 0.04);
    EXPECT_EQ(p.threshold_dbu, threshold_dbu(14));
    ASSERT_TRUE(p.margin_db.has_value());
    // The margin is taken from the 50,90 field, not the higher 50,50 one: about 73.85 - 38.72 =
    // 35.13 dB, which is strong, or moderate when directional.
    EXPECT_DOUBLE_EQ(*p.margin_db, p.fields->f50_90 - threshold_dbu(14));
    EXPECT_EQ(p.reception, Reception::strong);
    EXPECT_EQ(predict_reception(tables, 14, 1000, 305, 50, true).reception, Reception::moderate);

    // A weak VHF-low station far out: no field, no margin, none.
    Prediction far = predict_reception(tables, 3, 10, 100, 301, false);
    EXPECT_EQ(far.band, Band::vhf_low);
    EXPECT_FALSE(far.fields.has_value());
    EXPECT_FALSE(far.margin_db.has_value());
    EXPECT_EQ(far.threshold_dbu, 28);
    EXPECT_EQ(far.reception, Reception::none);
}
