// Dates as written, and the decimal year the magnetic model takes.
#include "reception/calendar.h"

#include <gtest/gtest.h>

using namespace reception;

// The cases fall into three groups: real days, days the calendar lacks, and texts in another
// shape. A stray space, a sign or a missing zero is enough for refusal.
TEST(Calendar, ParsesOnlyRealDaysWrittenInFull) {
    struct Case {
        const char* text;
        // Empty where the text must be refused.
        std::optional<Date> date;
    } cases[] = {
        {"2027-01-01", Date{2027, 1, 1}},
        {"2027-12-31", Date{2027, 12, 31}},
        {"2028-02-29", Date{2028, 2, 29}},  // leap year
        {"2000-02-29", Date{2000, 2, 29}},  // a century divisible by 400
        {"2027-04-30", Date{2027, 4, 30}},
        {"2100-02-29", std::nullopt},  // a century that is not a leap year
        {"2027-02-29", std::nullopt},
        {"2027-02-30", std::nullopt},
        {"2027-04-31", std::nullopt},
        {"2027-13-01", std::nullopt},
        {"2027-00-10", std::nullopt},
        {"2027-01-00", std::nullopt},
        {"2027-1-01", std::nullopt},
        {"2027-01-1", std::nullopt},
        {"27-01-01", std::nullopt},
        {"2027-0a-01", std::nullopt},
        {"year-01-01", std::nullopt},
        {"2027/01/01", std::nullopt},
        {"2027-01-01 ", std::nullopt},
        {" 2027-01-01", std::nullopt},
        {"2027-01-01x", std::nullopt},
        {"2027-+1-01", std::nullopt},
        {"2027--1-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Date> date = parse_date(c.text);
        // Stops the test on a mismatch, so past this check both dates are present or both are
        // empty, and the reads below never touch an empty one.
        ASSERT_EQ(date.has_value(), c.date.has_value()) << c.text;
        if (!date) continue;
        EXPECT_EQ(date->year, c.date->year) << c.text;
        EXPECT_EQ(date->month, c.date->month) << c.text;
        EXPECT_EQ(date->day, c.date->day) << c.text;
        // An accepted text must come back unchanged, which ties the writer to the parser.
        EXPECT_EQ(date_text(*date), c.text);
    }
}

// The day itself is not counted as gone: 2 July 2027 has 181 days of January to June and 1 of July
// before it, so 182 / 365. In 2028 the leap day makes it 183 / 366.
TEST(Calendar, DecimalYearCountsDaysGoneOverTheYearsDays) {
    struct Case {
        Date date;
        double year;
    } cases[] = {
        {{2027, 1, 1}, 2027.0},
        {{2025, 1, 1}, 2025.0},
        {{2027, 1, 2}, 2027 + 1.0 / 365},
        {{2027, 7, 2}, 2027 + 182.0 / 365},
        {{2028, 7, 2}, 2028 + 183.0 / 366},  // the 29th of February before it
        {{2028, 2, 29}, 2028 + 59.0 / 366},
        {{2028, 3, 1}, 2028 + 60.0 / 366},
        {{2027, 3, 1}, 2027 + 59.0 / 365},
        {{2027, 12, 31}, 2027 + 364.0 / 365},
        {{2028, 12, 31}, 2028 + 365.0 / 366},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(decimal_year(c.date), c.year) << date_text(c.date);
}

// A year below 1000 is filled with zeros on the left: 987 becomes 0987.
TEST(Calendar, WritesFourTwoAndTwoDigits) {
    EXPECT_EQ(date_text({987, 3, 4}), "0987-03-04");
    EXPECT_EQ(date_text({2030, 11, 25}), "2030-11-25");
}
