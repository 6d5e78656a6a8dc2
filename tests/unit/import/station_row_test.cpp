/*
 * Checks how rows of the FCC station list become stations, and how the coordinates in the printed
 * lists are turned back into degrees. Row tests first run find_columns over a header, then hand
 * its result and the header's field count to parse_station together with a record. One constant
 * header and one good record are shared; a test copies what it means to damage, so the damage is
 * the only fault present. Faults arrive as InputError carrying the record's own line, 1 for the
 * header and 7 for the good row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/import/input_error.h"
#include "tools/import/station_row.h"

namespace {

struct DmsCase {
    const char* packed;
    bool latitude;
    const char* text;  // "" when the value must be refused
};

class Dms : public testing::TestWithParam<DmsCase> {};

// An empty result is how dms_text refuses a value, so refusals and conversions go through the same
// comparison.
TEST_P(Dms, ConvertsPackedDegrees)
{
    EXPECT_EQ(import::dms_text(GetParam().packed, GetParam().latitude), GetParam().text)
        << GetParam().packed;
}

// The last two digits are seconds, the two before them minutes and the rest degrees, so 50000 is
// 5-00-00. Plain longitudes are west and a minus makes them east; for latitudes a minus means
// south. Sixty seconds carry, if need be twice: 855960 is 85-59-60 and becomes 86-00-00. But 61
// seconds or 60 minutes are refused, and so is anything beyond 90 or 180 degrees, even by one
// second.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dms,
    testing::Values(DmsCase{"612009", true, "61-20-09N"}, DmsCase{"1493055", false, "149-30-55W"},
                    DmsCase{"770446", false, "77-04-46W"}, DmsCase{"50000", true, "5-00-00N"},
                    DmsCase{"0", true, "0-00-00N"},
                    // The FCC writes a full minute as 60 seconds now and then.
                    DmsCase{"570260", true, "57-03-00N"}, DmsCase{"855960", false, "86-00-00W"},
                    DmsCase{"-1451010", false, "145-10-10E"}, DmsCase{"-132922", true, "13-29-22S"},
                    DmsCase{"900000", true, "90-00-00N"}, DmsCase{"1800000", false, "180-00-00W"},
                    DmsCase{"", true, ""}, DmsCase{"-", true, ""}, DmsCase{"61-20", true, ""},
                    DmsCase{"612061", true, ""}, DmsCase{"616009", true, ""},
                    DmsCase{"900001", true, ""}, DmsCase{"1800100", false, ""},
                    DmsCase{"6120.5", true, ""}, DmsCase{"12345678", false, ""},
                    DmsCase{"N612009", true, ""}));

struct DegreesCase {
    const char* text;
    bool latitude;
    bool valid;
    // Not looked at when valid is false; the refused cases just put 0 here.
    double degrees;
};

class DmsBack : public testing::TestWithParam<DegreesCase> {};

// East and north come back positive, west and south negative. For longitudes that is the opposite
// of the packed form, where a plain number is west.
TEST_P(DmsBack, ReadsTheListsFormAsDegrees)
{
    double degrees = 0;
    EXPECT_EQ(import::dms_degrees(GetParam().text, GetParam().latitude, degrees), GetParam().valid)
        << GetParam().text;
    if (GetParam().valid) {
        // Sixtieths have no exact binary form, so the sums are compared within a tolerance far
        // below one second of arc.
        EXPECT_NEAR(degrees, GetParam().degrees, 1e-12) << GetParam().text;
    }
}

// Stricter than the packed form: 60 seconds are refused here, since dms_text has already carried
// them. The letter must belong to the coordinate, N or S for a latitude and E or W for a
// longitude, and minutes need both digits, so 61-2-09N fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmsBack,
    testing::Values(DegreesCase{"61-20-09N", true, true, 61 + 20 / 60.0 + 9 / 3600.0},
                    DegreesCase{"149-30-55W", false, true, -(149 + 30 / 60.0 + 55 / 3600.0)},
                    DegreesCase{"13-29-22S", true, true, -(13 + 29 / 60.0 + 22 / 3600.0)},
                    DegreesCase{"145-10-10E", false, true, 145 + 10 / 60.0 + 10 / 3600.0},
                    DegreesCase{"0-00-00N", true, true, 0}, DegreesCase{"90-00-00S", true, true, -90},
                    DegreesCase{"180-00-00W", false, true, -180},
                    DegreesCase{"61-20-09W", true, false, 0}, DegreesCase{"61-20-09E", true, false, 0},
                    DegreesCase{"149-30-55N", false, false, 0}, DegreesCase{"61-60-00N", true, false, 0},
                    DegreesCase{"61-20-60N", true, false, 0}, DegreesCase{"90-00-01N", true, false, 0},
                    DegreesCase{"180-01-00E", false, false, 0}, DegreesCase{"61-2-09N", true, false, 0},
                    DegreesCase{"1234-00-00W", false, false, 0}, DegreesCase{"-20-09N", true, false, 0},
                    DegreesCase{"61-20-0AN", true, false, 0}, DegreesCase{"", true, false, 0}));

// The list's header row, and one row of made-up values under it.
const import::CsvRecord header{1, {"FacID", "Site", "Call", "Ch", "PC", "City", "St", "Lat", "Lon",
                                   "RCAMSL", "HAAT", "ERP", "DA", "AntID", "Az"}};
// The fault cases name fields by their index here, from 0: 2 is the call, 3 the channel, 5 the
// city, 7 and 8 the coordinates, 10 the HAAT and 11 the ERP. It must keep as many fields as the
// header, 15, or each test would fail on the count instead. The state is in small letters to show
// that it is raised to CO.
const import::CsvRecord good{7, {"90001", "", "WQKV-TV", "22", "41", "PUEBLO, ETC.", "co",
                                 "330412", "864511", "410.5", "-38.2", "0.75", "DA", "99001", "90"}};

TEST(StationRow, TakesTheNeededColumnsByName)
{
    import::Columns columns = import::find_columns(header);
    import::StationRow row = import::parse_station(good, columns, header.fields.size());
    EXPECT_EQ(row.postal, "CO");
    EXPECT_EQ(row.station.call, "WQKV-TV");
    EXPECT_EQ(row.station.channel, 22);
    EXPECT_EQ(row.station.city, "PUEBLO, ETC.");
    EXPECT_EQ(row.station.erp_kw, "0.75");
    EXPECT_EQ(row.station.haat_m, "-38.2");
    EXPECT_EQ(row.station.latitude, "33-04-12N");
    EXPECT_EQ(row.station.longitude, "86-45-11W");
}

// Blanks around a name and its case do not matter, and the eight needed columns are enough without
// the others.
TEST(StationRow, FindsColumnsInAnyOrderAndCase)
{
    import::CsvRecord shuffled{1, {"erp", " HAAT ", "LON", "lat", "st", "CITY", "ch", "call"}};
    import::CsvRecord record{2, {"15", "100", "1000000", "100000", "TX", "X", "9", "KAAA"}};
    import::StationRow row =
        import::parse_station(record, import::find_columns(shuffled), shuffled.fields.size());
    EXPECT_EQ(row.postal, "TX");
    EXPECT_EQ(row.station.call, "KAAA");
    EXPECT_EQ(row.station.channel, 9);
    EXPECT_EQ(row.station.erp_kw, "15");
    EXPECT_EQ(row.station.latitude, "10-00-00N");
    EXPECT_EQ(row.station.longitude, "100-00-00W");
}

TEST(StationRow, HeaderWithoutANeededColumnIsNotTheList)
{
    // The indexes of the eight needed columns; the other seven may be missing without harm.
    for (size_t drop : {2, 3, 5, 6, 7, 8, 10, 11}) {
        import::CsvRecord h = header;
        std::string name = h.fields[drop];
        // Renamed, not erased, so the header keeps its 15 columns and only the name is missing.
        h.fields[drop] = "Other";
        try {
            import::find_columns(h);
            ADD_FAILURE() << "accepted a header without " << name;
        } catch (const import::InputError& e) {
            EXPECT_EQ(e.line, 1);
            EXPECT_NE(e.message.find("not the FCC station list"), std::string::npos) << e.message;
            // The blanks on both sides keep a short name such as "Ch" or "St" from being found
            // inside another word.
            EXPECT_NE(e.message.find(" " + name + " "), std::string::npos) << e.message;
        }
    }
}

// A needed column twice, in whatever case, is refused: which of the two
// holds the stations cannot be told.
TEST(StationRow, HeaderWithANeededColumnTwiceIsRefused)
{
    for (size_t twice : {2, 3, 5, 6, 7, 8, 10, 11}) {
        import::CsvRecord h = header;
        std::string name = h.fields[twice];
        std::string lower;
        for (char c : name)
            lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // For "Call" this adds " call", which differs in blanks and case yet must count as the
        // same column.
        h.fields.push_back(" " + lower);
        try {
            import::find_columns(h);
            ADD_FAILURE() << "accepted a header with two " << name << " columns";
        } catch (const import::InputError& e) {
            EXPECT_EQ(e.line, 1);
            // The message gives the usual spelling, not the blank and small letters of the second
            // column.
            EXPECT_EQ(e.message, "the header has two " + name + " columns");
        }
    }
}

struct BadField {
    size_t field;
    const char* value;
    const char* message;  // part of the message
};

class StationFault : public testing::TestWithParam<BadField> {};

TEST_P(StationFault, NamesTheLineAndTheField)
{
    import::CsvRecord record = good;
    record.fields[GetParam().field] = GetParam().value;
    try {
        import::parse_station(record, import::find_columns(header), header.fields.size());
        FAIL() << "accepted " << GetParam().value;
    } catch (const import::InputError& e) {
        // The line comes from the record, not from its place among the rows, so the user can find
        // it in the input.
        EXPECT_EQ(e.line, 7);
        EXPECT_NE(e.message.find(GetParam().message), std::string::npos) << e.message;
    }
}

// The length limits are the column widths of the printed list, 9, 22, 6 and 8, and these values
// are one character too long. A number needs digits on both sides of its point and takes no
// exponent, so "1.", ".5" and "1e3" fail. HAAT may be negative, as in the good row, but ERP may
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationFault,
    testing::Values(BadField{2, "", "call sign is empty"},
                    BadField{2, "KLONGCALL1", "longer than 9"},
                    BadField{3, "1", "RF channel \"1\""}, BadField{3, "70", "RF channel \"70\""},
                    BadField{3, "5a", "RF channel"}, BadField{3, "", "RF channel"},
                    BadField{5, "", "city is empty"},
                    BadField{5, "A CITY NAME OF 23 CHARS", "longer than 22"},
                    BadField{5, "CAF\xC9", "not plain ASCII"},
                    BadField{5, "TAB\tCITY", "not plain ASCII"},
                    BadField{7, "33O412", "latitude \"33O412\""},
                    BadField{8, "", "longitude \"\""},
                    BadField{10, "high", "HAAT \"high\" is not a number"},
                    BadField{10, "1.", "HAAT \"1.\" is not a number"},
                    BadField{10, "1234.56", "longer than 6"},
                    BadField{11, "-1", "ERP \"-1\" is not a number"},
                    BadField{11, "1e3", "ERP \"1e3\""}, BadField{11, ".5", "ERP \".5\""},
                    BadField{11, "123456.89", "longer than 8"}));

// The ends of the band are channels, as 1 and 70 (refused above) are not.
TEST(StationRow, ChannelsTwoAndSixtyNineAreAccepted)
{
    for (const char* channel : {"2", "69"}) {
        import::CsvRecord record = good;
        record.fields[3] = channel;
        import::StationRow row =
            import::parse_station(record, import::find_columns(header), header.fields.size());
        EXPECT_EQ(row.station.channel, std::stoi(channel));
    }
}

TEST(StationRow, RowWithTooFewOrTooManyFields)
{
    import::Columns columns = import::find_columns(header);
    import::CsvRecord cut = good;
    // Keeps fields 0 to 8, so HAAT at 10 and ERP at 11 are gone; the count has to be checked
    // before those are read.
    cut.fields.resize(9);
    import::CsvRecord long_row = good;
    // One field too many is what an unquoted comma in a city would give, with every later value
    // moved one column along.
    long_row.fields.push_back("extra");
    for (const auto& [record, text] : {std::pair{cut, "9 fields, the header 15: the row is cut short"},
                                       std::pair{long_row, "16 fields, the header 15"}}) {
        try {
            import::parse_station(record, columns, header.fields.size());
            ADD_FAILURE() << "accepted " << record.fields.size() << " fields";
        } catch (const import::InputError& e) {
            EXPECT_EQ(e.line, 7);
            EXPECT_NE(e.message.find(text), std::string::npos) << e.message;
        }
    }
}

}  // namespace
