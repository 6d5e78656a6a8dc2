// The "Stations near you" panel's rules without a socket: what GET /near
// may ask, and the JSON its answer is written in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/server/messages.h"
#include "web/server/near_query.h"

namespace {

// One question that must be accepted, with the text each parameter must come out as once decoded.
// An empty string means the parameter was not given.
struct AskedCase {
    const char* target;
    const char* zip;
    const char* latitude;  // as given; "" for none
    const char* longitude;
    const char* within;
    const char* date;
};

// The rows cover the edges of what is accepted: both ends of each coordinate range, a distance of
// zero, a ZIP code whose leading zeros survive because it stays text, and one written wholly in
// percent escapes. A token may stand before or after the other parameters without being taken for
// an unknown one.
TEST(NearQuery, TakesAZipCodeOrAPointWithTheirOptions) {
    for (const AskedCase& c : std::vector<AskedCase>{
             {"/near?zip=78701", "78701", "", "", "", ""},
             {"/near?zip=00501&within=50&date=2027-02-28", "00501", "", "", "50", "2027-02-28"},
             {"/near?lat=30.27&lon=-97.74", "", "30.27", "-97.74", "", ""},
             {"/near?lon=-180&lat=-90&within=0", "", "-90", "-180", "0", ""},
             {"/near?lat=90&lon=180&within=12.5", "", "90", "180", "12.5", ""},
             {"/near?zip=%37%38%37%30%31", "78701", "", "", "", ""},
             {"/near?token=abc&zip=78701", "78701", "", "", "", ""},
             {"/near?zip=78701&token=t", "78701", "", "", "", ""},
         }) {
        web::NearQuery query;
        std::string error;
        // A refusal ends the whole test, not just this row, so the rows after it go unchecked.
        ASSERT_TRUE(web::parse_near_query(c.target, query, error)) << c.target << ": " << error;
        EXPECT_EQ(query.zip, c.zip) << c.target;
        EXPECT_EQ(query.latitude_text, c.latitude) << c.target;
        EXPECT_EQ(query.longitude_text, c.longitude) << c.target;
        EXPECT_EQ(query.latitude.has_value(), *c.latitude != 0) << c.target;
        // Keeps std::stod away from an empty string, on which it throws, and the dereferences away
        // from an empty optional. The comparison is exact, so the parser must reach the same
        // double as std::stod does from the same text.
        if (*c.latitude) {
            EXPECT_EQ(*query.latitude, std::stod(c.latitude)) << c.target;
            EXPECT_EQ(*query.longitude, std::stod(c.longitude)) << c.target;
        }
        // This looks at the first character, not at the number: "0" starts with a digit, so a
        // distance of zero must be present, while "" must leave the optional empty.
        EXPECT_EQ(query.within_km.has_value(), *c.within != 0) << c.target;
        if (*c.within) {
            EXPECT_EQ(*query.within_km, std::stod(c.within)) << c.target;
        }
        // Writes the parsed day back out, so 2027-02-28 has to survive the trip through the date
        // type unchanged.
        EXPECT_EQ(query.date ? reception::date_text(*query.date) : "", c.date) << c.target;
    }
}

struct RefusedCase {
    std::string target;
    const char* error;
};

// Messages quote the value as decoded: the + in lon=+5 has become a space, and %1b, an escape
// character, is spelled \x1B rather than sent raw. A date of the right shape is still refused if
// the calendar lacks it, as 30 February.
TEST(NearQuery, RefusesWhatItCannotAnswerInOneSentence) {
    // Behind "zip=" this makes a query four bytes over the limit. The length must be what is
    // reported, not the ZIP code's wrong number of digits.
    const std::string long_value(web::near_query_limit, '1');
    for (const RefusedCase& c : std::vector<RefusedCase>{
             {"/near", "Give a ZIP code, or a latitude and longitude."},
             {"/near?", "Give a ZIP code, or a latitude and longitude."},
             {"/near?within=5", "Give a ZIP code, or a latitude and longitude."},
             {"/near?zip=7870", "The ZIP code \"7870\" is not five digits."},
             {"/near?zip=787011", "The ZIP code \"787011\" is not five digits."},
             {"/near?zip=7870a", "The ZIP code \"7870a\" is not five digits."},
             {"/near?zip=", "The ZIP code \"\" is not five digits."},
             {"/near?zip=78701&zip=10001", "The parameter zip is given twice."},
             {"/near?zip=78701&lat=1&lon=2", "Give a ZIP code or a latitude and longitude, not both."},
             {"/near?lat=30", "Give the longitude as well."},
             {"/near?lon=30", "Give the latitude as well."},
             {"/near?lat=90.5&lon=0", "The latitude \"90.5\" is not decimal degrees from -90 to 90."},
             {"/near?lat=-91&lon=0", "The latitude \"-91\" is not decimal degrees from -90 to 90."},
             {"/near?lat=NaN&lon=0", "The latitude \"NaN\" is not decimal degrees from -90 to 90."},
             {"/near?lat=north&lon=0", "The latitude \"north\" is not decimal degrees from -90 to 90."},
             {"/near?lat=1e1&lon=0", "The latitude \"1e1\" is not decimal degrees from -90 to 90."},
             {"/near?lat=0&lon=180.01", "The longitude \"180.01\" is not decimal degrees from -180 to 180."},
             {"/near?lat=0&lon=+5", "The longitude \" 5\" is not decimal degrees from -180 to 180."},
             {"/near?zip=78701&within=-1", "The distance \"-1\" is not a number of km, as 50 or 12.5."},
             {"/near?zip=78701&within=-0", "The distance \"-0\" is not a number of km, as 50 or 12.5."},
             {"/near?zip=78701&within=ten", "The distance \"ten\" is not a number of km, as 50 or 12.5."},
             {"/near?zip=78701&within=", "The distance \"\" is not a number of km, as 50 or 12.5."},
             {"/near?zip=78701&date=2027-02-30", "The date \"2027-02-30\" is not a day written YYYY-MM-DD."},
             {"/near?zip=78701&date=27-1-1", "The date \"27-1-1\" is not a day written YYYY-MM-DD."},
             {"/near?zip=78701&limit=3", "There is no parameter \"limit\": ask with zip, or lat and lon, and optionally "
                                         "within and date."},
             {"/near?zip=78701&%1b[2J=1", "There is no parameter \"\\x1B[2J\": ask with zip, or lat and lon, and "
                                          "optionally within and date."},
             {"/near?zip=" + long_value, "The question is longer than 512 bytes."},
         }) {
        web::NearQuery query;
        std::string error;
        EXPECT_FALSE(web::parse_near_query(c.target, query, error)) << c.target;
        EXPECT_EQ(error, c.error) << c.target;
    }
}

TEST(NearQuery, TheTokenDoesNotCountAgainstTheLimit) {
    std::string token(4096, 't');
    web::NearQuery query;
    std::string error;
    EXPECT_TRUE(web::parse_near_query("/near?token=" + token + "&zip=78701", query, error)) << error;
    EXPECT_TRUE(web::parse_near_query("/near?zip=78701&token=" + token, query, error)) << error;
    // The limit counts what follows the question mark. "zip=78701&within=" is 17 bytes, the zeros
    // are 18 fewer than the limit, and the final 1 fills it exactly: with 512 that is 17 + 494 +
    // 1. The distance itself is just 1, so length alone is being tried.
    std::string most = "/near?zip=78701&within=" + std::string(web::near_query_limit - 18, '0') + "1";
    EXPECT_TRUE(web::parse_near_query(most, query, error)) << error;
    // One more digit makes the distance 10, still a good number, so this refusal can come only
    // from the length.
    EXPECT_FALSE(web::parse_near_query(most + "0", query, error));
}

// The flag asks for a number but does not force one. Text that is not plain decimal, such as n/a
// or 1e5, is quoted instead, and surplus leading zeros go because JSON forbids them: 007.5 becomes
// 7.5. Empty text is null with either flag.
TEST(NearJson, NumbersAsNumbersEmptyAsNullTextEscaped) {
    struct Case {
        const char* value;
        bool number;
        const char* json;
    };
    for (const Case& c : std::vector<Case>{
             {"12", true, "12"},
             {"-0.5", true, "-0.5"},
             {"007.5", true, "7.5"},
             {"-00", true, "-0"},
             {"0.0", true, "0.0"},
             {"", true, "null"},
             {"", false, "null"},
             {"n/a", true, "\"n/a\""},
             {"1e5", true, "\"1e5\""},
             {"12", false, "\"12\""},
             {"A \"B\"\\\n", false, "\"A \\\"B\\\"\\\\\\n\""},
         })
        EXPECT_EQ(web::json_value(c.value, c.number), c.json) << c.value;
    // Members keep the order they are given in, and each value follows the rules above by its own
    // flag.
    EXPECT_EQ(web::json_object({{"call", "KXAN-TV", false}, {"km", "3.2", true}, {"margin_db", "", true}}),
              "{\"call\":\"KXAN-TV\",\"km\":3.2,\"margin_db\":null}");
    EXPECT_EQ(web::json_object({}), "{}");
    EXPECT_EQ(web::json_error("No \"zip\"."), "{\"error\":\"No \\\"zip\\\".\"}");
}

}  // namespace
