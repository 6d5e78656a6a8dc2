// The answer to GET /near: kavorn-find's report of the same question, its
// rows as objects keyed by the CSV's column names.
#include <cstdio>
#include <set>

#include "reception/service.h"
#include "reception/zip_points.h"
#include "tools/find/near_report.h"
#include "web/server/messages.h"
#include "web/server/near.h"

namespace web {

namespace {

// The columns that hold words; every other one holds a number.
const std::set<std::string> text_columns = {"call", "city", "state", "band", "reception", "directional"};

// The antenna advice is written in this order, one key for each class. A class left out here would
// have no advice in the answer.
constexpr reception::Reception every_class[] = {reception::Reception::strong, reception::Reception::moderate,
                                                reception::Reception::weak, reception::Reception::fringe,
                                                reception::Reception::none};

// Trailing zeros stay: 30.27 with 5 decimals gives 30.27000, which json_value passes on as a
// number.
std::string fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Puts the answer together from top to bottom by hand, leaving the place and the station rows to
// json_object. Empty text stands for a missing value throughout, because json_value turns it into
// null.
std::string answer_json(const find::NearReport& report) {
    bool zip = report.kind == find::PlaceKind::zip_code;
    // The strings made by fixed and the conditional are temporaries seen through JsonField's
    // views. They last to the end of this one statement, so json_object must be called inside it.
    std::string json = "{\"place\":" +
                       json_object({{"name", report.place, false},
                                    {"zip", zip ? report.place : "", false},
                                    {"latitude", fixed(report.latitude, 5), true},
                                    {"longitude", fixed(report.longitude, 5), true}});
    json += ",\"date\":" + json_string(reception::date_text(report.date));
    // With no declination the empty text gives null here, and the reason goes into no_declination.
    // With one, no_declination is null instead.
    json += ",\"declination\":" +
            json_value(report.declination_deg ? fixed(reception::to_tenth(*report.declination_deg), 1) : "", true);
    json += ",\"no_declination\":" + json_value(report.declination_deg ? "" : report.why_no_declination, false);
    json += ",\"antennas\":{";
    for (reception::Reception r : every_class)
        json += (r == every_class[0] ? "" : ",") + json_string(reception::reception_name(r)) + ":" +
                json_string(reception::antenna_advice(r));
    json += "},\"stations\":[";
    // Cells are matched to columns by position, so a row needs at least as many cells as there are
    // columns. The fields view the report's own strings, which outlive the loop.
    for (size_t i = 0; i < report.rows.size(); i++) {
        std::vector<JsonField> fields;
        for (size_t k = 0; k < report.columns.size(); k++)
            fields.push_back({report.columns[k], report.rows[i][k], !text_columns.contains(report.columns[k])});
        json += (i ? "," : "") + json_object(fields);
    }
    return json + "]}";
}

}  // namespace

// Runs on a worker thread, perhaps beside other lookups, and only reads the config. An exception
// leaving here is turned into a 500 answer by on_a_worker.
JsonAnswer near_answer(const NearQuery& query, const Config& config) {
    const std::string& data = config.data_dir;
    // A ZIP code with no point is the asker's to correct; a data folder
    // that cannot be read is ours.
    if (!query.zip.empty()) {
        // The error text tells the two failures apart: still empty, the ZIP code was not found
        // (400); filled in, the lookup itself failed (500).
        std::string error;
        if (!reception::find_zip_point(data, query.zip, error))
            return error.empty() ? JsonAnswer{400, json_error("The ZIP code " + query.zip + " has no place on record.")}
                                 : JsonAnswer{500, json_error(error)};
    }
    find::NearQuery asked;
    asked.stations_folder = config.stations;
    asked.data_folder = data;
    // A point is passed on as the asker wrote it, for example "30.27,-97.74", and not printed
    // again from the parsed doubles.
    asked.place = query.zip.empty() ? query.latitude_text + "," + query.longitude_text : query.zip;
    asked.within_km = query.within_km;
    asked.limit = find::near_limit(std::nullopt, query.within_km.has_value());
    asked.date = query.date.value_or(reception::today());
    find::NearOutcome outcome = find::near_report(asked);
    if (!outcome.report) return {500, json_error(outcome.error)};
    return {200, answer_json(*outcome.report)};
}

}  // namespace web
