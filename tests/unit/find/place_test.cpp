/*
 * Checks how typed text becomes decimal degrees: find::parse_place for a pair LAT,LON and
 * find::parse_decimal for one number. Two tables drive the tests of places, one of texts that must
 * be read with the values they give, one of texts that must be refused with a part of the message.
 * The last test holds the narrow form of a number by itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/find/place.h"

namespace {

struct Good {
    const char* text;
    double latitude, longitude;
};

class PlaceRead : public testing::TestWithParam<Good> {};

TEST_P(PlaceRead, GivesDecimalDegrees)
{
    find::Place p{};
    std::string error;
    ASSERT_TRUE(find::parse_place(GetParam().text, p, error)) << error;
    EXPECT_DOUBLE_EQ(p.latitude, GetParam().latitude);
    EXPECT_DOUBLE_EQ(p.longitude, GetParam().longitude);
}

// The limits 90 and 180 are themselves allowed, with either sign, and spaces round a number are
// passed over.
INSTANTIATE_TEST_SUITE_P(Cases, PlaceRead,
                         testing::Values(Good{"33.52,-86.81", 33.52, -86.81},
                                         Good{"-33.87,151.21", -33.87, 151.21},
                                         Good{" 61.2 , -149.9 ", 61.2, -149.9},
                                         Good{"90,180", 90, 180}, Good{"-90,-180", -90, -180},
                                         Good{"0,0", 0, 0}));

struct Bad {
    const char* text;
    const char* message;
};

class PlaceFault : public testing::TestWithParam<Bad> {};

TEST_P(PlaceFault, SaysWhatIsWrong)
{
    find::Place p{};
    std::string error;
    EXPECT_FALSE(find::parse_place(GetParam().text, p, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// A wrong count of commas faults the whole place, while "," has two parts and faults the first,
// which is empty. Where both parts are wrong, as in "33.5N,86.8W", the latitude is the one
// reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceFault,
    testing::Values(Bad{"33.52", "bad place \"33.52\": give LAT,LON in decimal degrees"},
                    Bad{"1,2,3", "bad place"}, Bad{",", "bad latitude \"\""},
                    Bad{"33.5N,86.8W", "bad latitude \"33.5N\""},
                    Bad{"33.5,86.8W", "bad longitude \"86.8W\""},
                    Bad{"1e1,0", "bad latitude \"1e1\""}, Bad{"nan,0", "bad latitude"},
                    Bad{"33.,-86", "bad latitude \"33.\""},
                    Bad{"90.01,0", "bad latitude \"90.01\": it must be from -90 to 90"},
                    Bad{"0,-180.5", "bad longitude \"-180.5\": it must be from -180 to 180"}));

TEST(Decimal, TheFormsOfTheLists)
{
    double v = 0;
    EXPECT_TRUE(find::parse_decimal("12.5", v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_TRUE(find::parse_decimal("-3", v));
    EXPECT_DOUBLE_EQ(v, -3);
    // Forms that C's own number readers accept, such as "1e3", "inf" and "0x10", are refused here.
    // The last is a three in Arabic script, not an ASCII digit.
    for (const char* bad : {"", "-", "+3", "1e3", "inf", "0x10", "1 2", "٣"})
        EXPECT_FALSE(find::parse_decimal(bad, v)) << bad;
}

}  // namespace
