// Dates as the reception room takes them: a day of the Gregorian calendar
// written "YYYY-MM-DD", and the decimal year the magnetic model is
// evaluated at.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reception {

struct Date {
    int year, month, day;
};

// "YYYY-MM-DD" (four, two, two digits, a real day of the Gregorian
// calendar); none otherwise.
std::optional<Date> parse_date(std::string_view text);

// The date as a decimal year: its day of the year less one over the days
// in the year, so 2027-01-01 is 2027.0.
double decimal_year(Date date);

// "YYYY-MM-DD".
std::string date_text(Date date);

// Today, as the local clock has it: the date a question without one is
// asked on.
Date today();

}  // namespace reception
