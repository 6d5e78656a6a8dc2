/*
 * Turns "YYYY-MM-DD" text into a year, month and day and back, and a date into a decimal year.
 * Only parse_date checks that the day exists; the other conversions take a Date as it stands, so
 * one put together elsewhere must already be valid.
 */
#include "reception/calendar.h"

#include <cstdio>
#include <ctime>

namespace reception {

namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// The digits of `text`, all of them digits; -1 otherwise.
int digits(std::string_view text) {
    // Overflow is not checked: the longest piece parse_date passes has four digits.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<Date> parse_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    Date date{digits(text.substr(0, 4)), digits(text.substr(5, 2)), digits(text.substr(8, 2))};
    // A piece that is not all digits is -1 here and fails. The month is tested first because
    // days_in_month uses it as an index.
    if (date.year < 0 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > days_in_month(date.year, date.month))
        return std::nullopt;
    return date;
}

double decimal_year(Date date) {
    int day_of_year = date.day - 1;
    // 2028-03-01 gives 0 + 31 + 29 = 60, and 60 / 366 makes 2028.164.
    for (int month = 1; month < date.month; ++month) day_of_year += days_in_month(date.year, month);
    return date.year + double(day_of_year) / (is_leap(date.year) ? 366 : 365);
}

std::string date_text(Date date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

Date today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace reception
