// The stations found, as a table for people or as CSV for scripts.
#pragma once

#include <string>
#include <vector>

#include "tools/find/search.h"

namespace find {

enum class Format { table, csv };

struct Column {
    const char* heading;   // in the table
    const char* csv_name;  // in the CSV header
    bool right;            // numbers line up on the right
};

using Row = std::vector<std::string>;

// Columns as wide as their widest cell, two blanks apart, no trailing
// blanks, under a line of headings.
std::string table_text(const std::vector<Column>& columns, const std::vector<Row>& rows);

// A header row of the columns' CSV names, then the rows; a cell holding a
// comma or a quote in quotes.
std::string csv_text(const std::vector<Column>& columns, const std::vector<Row>& rows);

// A distance or a bearing to tenths, rounded; a bearing that rounds to 360
// is north, 0.0.
std::string one_decimal(double value);
std::string bearing_text(double degrees);

// CALL, CH, CITY, ST, ERP kW, HAAT m.
std::string station_results(const std::vector<ListedStation>& found, Format format);

}  // namespace find
