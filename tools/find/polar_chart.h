// The stations round a place as a polar chart, the way an antenna's user
// looks at them: north up, each tower at its true bearing and distance,
// coloured by its reception (a triangle when directional), with magnetic
// north beside true north.  Plain SVG 1.1 with no script, no external reference and only the
// generic sans-serif family, so that any browser or image viewer shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reception/service.h"
#include "tools/find/near_report.h"

namespace find {

struct ChartPlace {
    std::string name;  // as the user gave it: LAT,LON, a call sign or a ZIP code
    double latitude = 0, longitude = 0;
    std::string date;                   // the date of the bearings, e.g. 2027-01-01
    std::optional<double> declination;  // degrees, east positive
    std::string no_declination;         // why there is none, when there is none
};

struct ChartStation {
    std::string call;
    int channel = 0;
    double km = 0;
    std::optional<double> bearing;                  // true; none at the place itself
    std::optional<reception::Reception> reception;  // none when not predicted
    bool directional = false;
};

// The distance rings: `count` of them, `step` km apart, the outer one at
// step * count.  The step is 1, 2, 2.5 or 5 times a power of ten, at least
// 1 km, the smallest that reaches the farthest station in 5 rings or fewer.
struct RingScale {
    double step_km;
    int count;
    double outer_km() const { return step_km * count; }
};

RingScale ring_scale(double farthest_km);

struct ChartPoint {
    double x, y;  // SVG user units: x to the right, y down
};

// Where the chart's circle lies on the page, and what its rim stands for.
struct ChartFrame {
    ChartPoint centre;
    double radius;  // of the outer ring
    double outer_km;
};

// The frame the chart is drawn in, for stations out to `farthest_km`.
ChartFrame chart_frame(double farthest_km);

// The point at `km` along true bearing `bearing` (degrees clockwise from
// north) from the centre; the centre itself without a bearing.
ChartPoint chart_point(const ChartFrame& frame, double km, std::optional<double> bearing);

// Text for an XML attribute or element: & < > " ' as entities, and
// whatever XML cannot hold (a control character, bytes that are not
// UTF-8) as U+FFFD.
std::string xml_escaped(std::string_view text);

// The whole SVG document.
std::string polar_chart_svg(const ChartPlace& place, const std::vector<ChartStation>& stations);

// A --near report as the chart shows it: the place named as the table's
// line above names it, and each row's station.
ChartPlace chart_place(const NearReport& report);
std::vector<ChartStation> chart_stations(const NearReport& report);

// Writes `text` to `path` whole or not at all: into a temporary file beside
// it, then renamed over it; "-" is standard output.  False, with the file
// and what went wrong in `error`.
bool write_chart(const std::string& path, const std::string& text, std::string& error);

}  // namespace find
