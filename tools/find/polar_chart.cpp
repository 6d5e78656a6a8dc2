#include "tools/find/polar_chart.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "reception/calendar.h"
#include "tools/find/place.h"
#include "tools/import/shown_text.h"

namespace find {

namespace {

// The page, in SVG user units (CSS pixels at 100%): the chart on the left,
// the legend on the right, the title above both.
constexpr double page_width = 1040, page_height = 800;
constexpr ChartPoint chart_centre{400, 440};
constexpr double chart_radius = 320;
constexpr double legend_left = 770;
constexpr double label_size = 11;  // px, the station labels
// A generous width of one character of sans-serif: call signs are capitals
// and digits, which DejaVu Sans, the widest of the common faces, sets at
// up to 0.7 em.
constexpr double text_em = 0.7;
constexpr double label_advance = text_em * label_size;

constexpr double pi = 3.14159265358979323846;

// Each class's colour, strong to none: cool to warm, and grey for none;
// the legend names them, so no colour stands alone.
const char* const class_colour[] = {"#1a5fb4", "#2ec27e", "#f5c211", "#e66100", "#9a9996"};
const char* const not_predicted_colour = "#ffffff";

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    char text[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// A length on the page to one decimal: enough for any screen, and a
// document a test can read back.
std::string at(double value)
{
    return format("%.1f", value == 0 ? 0.0 : value);
}

// Degrees of latitude or longitude with their hemisphere.
std::string degrees(double value, char positive, char negative)
{
    return format("%.4f\u00b0 %c", std::fabs(value), value < 0 ? negative : positive);
}

// A distance as a ring's label: 2.5 keeps its decimal, 25 has none.
std::string km_text(double km)
{
    return km == std::floor(km) ? format("%.0f km", km) : format("%.1f km", km);
}

std::string declination_text(double declination)
{
    double d = reception::to_tenth(declination);
    return format("%.1f\u00b0%s", std::fabs(d), d < 0 ? " W" : d > 0 ? " E" : "");
}

std::string station_label(const ChartStation& s)
{
    return s.call + " " + std::to_string(s.channel);
}

std::string station_colour(const ChartStation& s)
{
    return s.reception ? class_colour[int(*s.reception)] : not_predicted_colour;
}

// A marker: a dot for a station that sends alike every way, a triangle
// for a directional one.
std::string marker(ChartPoint p, bool directional, const std::string& fill, double size = 1)
{
    if (!directional)
        return "<circle cx=\"" + at(p.x) + "\" cy=\"" + at(p.y) + "\" r=\"" + at(5 * size) + "\" fill=\"" +
               fill + "\" stroke=\"#241f31\" stroke-width=\"1\"/>";
    return "<polygon points=\"" + at(p.x) + "," + at(p.y - 6.5 * size) + " " + at(p.x + 6 * size) + "," +
           at(p.y + 4.5 * size) + " " + at(p.x - 6 * size) + "," + at(p.y + 4.5 * size) + "\" fill=\"" + fill +
           "\" stroke=\"#241f31\" stroke-width=\"1\"/>";
}

struct Label {
    ChartPoint at;
    bool right;  // of its marker, the text starting there; else ending there
    bool moved;  // off its marker's line, so drawn with a leader to it
    // In a block of several, where a small copy of its marker goes, on the
    // marker's side of the text: the markers of a cluster hide each other.
    std::optional<ChartPoint> swatch;
};

struct Box {
    double left, top, right, bottom;
};

// The area two boxes share.
double overlap(const Box& a, const Box& b)
{
    double width = std::min(a.right, b.right) - std::max(a.left, b.left);
    double height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// Where a block of labels goes, `width` wide and `lines` high: beside its
// marker, right or left, moved up or down a line at a time until it clears
// the labels, markers and texts already placed, or where it lies on the
// least of them when nothing near is clear.  `at` is the first line's
// baseline.
Label label_place(ChartPoint p, double width, int lines, std::vector<Box>& taken)
{
    auto box_at = [&](ChartPoint where, bool right) {
        double left = right ? where.x : where.x - width;
        return Box{left, where.y - label_size, left + width, where.y + label_size * (lines - 1) + 3};
    };
    Label best{{p.x + 9, p.y + 4}, true, false, {}};
    double least = -1;  // how much of what is placed the best place so far lies on
    for (int step = 0; step < 21; ++step) {
        double dy = label_size * ((step + 1) / 2) * (step % 2 ? -1 : 1);
        for (bool right : {true, false}) {
            ChartPoint where{right ? p.x + 9 : p.x - 9, p.y + 4 + dy};
            Box box = box_at(where, right);
            bool inside = box.left >= 0 && box.right <= legend_left - 10 && box.top >= 70 &&
                          box.bottom <= page_height;
            if (!inside)
                continue;
            double on = 0;
            for (const Box& b : taken)
                on += overlap(b, box);
            if (least < 0 || on < least) {
                least = on;
                best = {where, right, dy != 0, {}};
            }
            if (on == 0)
                break;
        }
        if (least == 0)
            break;
    }
    taken.push_back(box_at(best.at, best.right));
    return best;
}

// Stations whose markers fall on one another (a tower farm, or the towers
// of a city on a chart hundreds of km across) are labelled as one block,
// in columns of at most this many lines.
constexpr double cluster_px = 6;
constexpr int cluster_lines = 8;

struct Cluster {
    ChartPoint at;
    std::vector<size_t> members;
};

// Each station's label position, and whether a leader joins it to its
// marker: clusters gathered nearest station first, each placed as one
// block, its members down the columns in order.
std::vector<Label> label_places(const std::vector<ChartStation>& stations,
                                const std::vector<ChartPoint>& points, std::vector<Box>& taken)
{
    std::vector<Cluster> clusters;
    for (size_t i = 0; i < stations.size(); ++i) {
        auto near = std::find_if(clusters.begin(), clusters.end(), [&](const Cluster& c) {
            return std::hypot(c.at.x - points[i].x, c.at.y - points[i].y) <= cluster_px;
        });
        if (near == clusters.end())
            clusters.push_back({points[i], {i}});
        else
            near->members.push_back(i);
    }
    std::vector<Label> labels(stations.size());
    for (const Cluster& c : clusters) {
        size_t longest = 0;
        for (size_t i : c.members)
            longest = std::max(longest, station_label(stations[i]).size());
        int count = int(c.members.size());
        int columns = (count + cluster_lines - 1) / cluster_lines;
        int lines = (count + columns - 1) / columns;
        constexpr double swatch_width = 11;
        double swatch = count > 1 ? swatch_width : 0;
        double column_width = label_advance * double(longest) + swatch + 10;
        Label block = label_place(c.at, column_width * columns - 10, lines, taken);
        for (int k = 0; k < count; ++k) {
            int column = k / lines, line = k % lines;
            double edge = block.right ? block.at.x + column * column_width
                                      : block.at.x - (columns - 1 - column) * column_width;
            double y = block.at.y + line * label_size;
            Label& label = labels[c.members[size_t(k)]];
            label = {{block.right ? edge + swatch : edge - swatch, y}, block.right, k == 0 && block.moved, {}};
            if (swatch)
                label.swatch = ChartPoint{block.right ? edge + 4 : edge - 4, y - 4};
        }
    }
    return labels;
}

// Where text of `characters` at `size` px lies, its baseline at `y`.
Box text_box(double x, double y, size_t characters, double size, bool middle)
{
    double width = text_em * size * double(characters);
    double left = middle ? x - width / 2 : x;
    return {left, y - size, left + width, y + 3};
}

// The rings with their distances, the bearings round the rim and the
// compass points, each text's place added to `taken` to keep labels off it.
void rings(std::string& svg, const ChartFrame& frame, const RingScale& scale, std::vector<Box>& taken)
{
    svg += "<g fill=\"none\" stroke=\"#c0bfbc\" stroke-width=\"1\">\n";
    for (int i = 1; i <= scale.count; ++i)
        svg += "<circle cx=\"" + at(frame.centre.x) + "\" cy=\"" + at(frame.centre.y) +
               "\" r=\"" + at(frame.radius * i / scale.count) + "\"/>\n";
    // The compass lines, and a tick every 10 degrees round the rim.
    for (int b = 0; b < 360; b += 10) {
        ChartPoint rim = chart_point(frame, frame.outer_km, b);
        ChartPoint inner = b % 90 == 0 ? frame.centre
                                       : chart_point(frame, frame.outer_km * (b % 30 ? 0.97 : 0.94), b);
        svg += "<line x1=\"" + at(inner.x) + "\" y1=\"" + at(inner.y) + "\" x2=\"" + at(rim.x) +
               "\" y2=\"" + at(rim.y) + "\"/>\n";
    }
    svg += "</g>\n<g font-size=\"11\" fill=\"#5e5c64\">\n";
    for (int i = 1; i <= scale.count; ++i) {
        ChartPoint top = chart_point(frame, frame.outer_km * i / scale.count, 0);
        std::string text = km_text(scale.step_km * i);
        svg += "<text x=\"" + at(top.x + 4) + "\" y=\"" + at(top.y - 3) + "\">" + text + "</text>\n";
        taken.push_back(text_box(top.x + 4, top.y - 3, text.size(), 11, false));
    }
    svg += "</g>\n<g font-size=\"12\" fill=\"#3d3846\" text-anchor=\"middle\">\n";
    for (int b = 30; b < 360; b += 30) {
        if (b % 90 == 0)
            continue;
        ChartPoint p = chart_point(frame, frame.outer_km * 1.06, b);
        svg += "<text x=\"" + at(p.x) + "\" y=\"" + at(p.y + 4) + "\">" + format("%03d\u00b0", b) +
               "</text>\n";
        taken.push_back(text_box(p.x, p.y + 4, 4, 12, true));
    }
    const char* names[] = {"N", "E", "S", "W"};
    for (int i = 0; i < 4; ++i) {
        ChartPoint p = chart_point(frame, frame.outer_km * 1.07, 90.0 * i);
        svg += std::string("<text x=\"") + at(p.x) + "\" y=\"" + at(p.y + 6) +
               "\" font-size=\"18\" font-weight=\"bold\">" + names[i] + "</text>\n";
        taken.push_back(text_box(p.x, p.y + 6, 2, 18, true));
    }
    svg += "</g>\n";
}

// Magnetic north, where a compass points: a dashed line from the place to
// the rim at the declination's true bearing.
void magnetic_north(std::string& svg, const ChartFrame& frame, double declination)
{
    ChartPoint rim = chart_point(frame, frame.outer_km, declination);
    ChartPoint label = chart_point(frame, frame.outer_km * 0.9, declination);
    svg += "<g id=\"magnetic-north\" stroke=\"#c01c28\" fill=\"#c01c28\">\n<line x1=\"" +
           at(frame.centre.x) + "\" y1=\"" + at(frame.centre.y) + "\" x2=\"" + at(rim.x) +
           "\" y2=\"" + at(rim.y) +
           "\" stroke-width=\"2\" stroke-dasharray=\"8 5\"/>\n<text x=\"" +
           at(label.x + (declination < 0 ? -8 : 8)) + "\" y=\"" + at(label.y) +
           "\" stroke=\"none\" font-size=\"12\" font-weight=\"bold\" text-anchor=\"" +
           (declination < 0 ? "end" : "start") + "\">MN</text>\n</g>\n";
}

void stations_drawn(std::string& svg, const ChartFrame& frame, const std::vector<ChartStation>& stations,
                    std::vector<Box>& taken)
{
    std::vector<ChartPoint> points;
    for (const ChartStation& s : stations) {
        points.push_back(chart_point(frame, s.km, s.bearing));
        taken.push_back({points.back().x - 7, points.back().y - 7, points.back().x + 7, points.back().y + 7});
    }
    taken.push_back({frame.centre.x - 8, frame.centre.y - 8, frame.centre.x + 8, frame.centre.y + 8});
    // Labels placed nearest first, where stations are thickest; markers
    // drawn farthest first, so that the nearer lie on top.
    std::vector<Label> labels = label_places(stations, points, taken);
    std::vector<size_t> order(stations.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return stations[a].km > stations[b].km; });
    svg += "<g font-size=\"11\" fill=\"#241f31\">\n";
    for (size_t i : order) {
        const ChartStation& s = stations[i];
        std::string reception = s.reception ? std::string(reception::reception_name(*s.reception))
                                            : std::string("not predicted");
        std::string tip = s.call + ", channel " + std::to_string(s.channel) + ", " +
                          format("%.1f km", s.km) +
                          (s.bearing ? format(" at %.0f\u00b0 true", *s.bearing) : std::string()) +
                          ", " + reception + (s.directional ? ", directional" : "");
        svg += "<g class=\"station\"><title>" + xml_escaped(tip) + "</title>";
        if (labels[i].moved) {
            // To the block's near edge: its small marker, else its text.
            double end = labels[i].swatch ? labels[i].swatch->x + (labels[i].right ? -5 : 5)
                                          : labels[i].at.x + (labels[i].right ? -2 : 2);
            svg += "<line x1=\"" + at(points[i].x) + "\" y1=\"" + at(points[i].y) + "\" x2=\"" +
                   at(end) + "\" y2=\"" + at(labels[i].at.y - 4) +
                   "\" stroke=\"#77767b\" stroke-width=\"0.75\"/>";
        }
        svg += marker(points[i], s.directional, station_colour(s));
        if (labels[i].swatch)
            svg += marker(*labels[i].swatch, s.directional, station_colour(s), 0.7);
        svg += "<text x=\"" + at(labels[i].at.x) + "\" y=\"" + at(labels[i].at.y) + "\"" +
               (labels[i].right ? "" : " text-anchor=\"end\"") + ">" + xml_escaped(station_label(s)) +
               "</text></g>\n";
    }
    svg += "</g>\n";
}

// The legend's width in characters of its small print.
constexpr size_t legend_characters = 44;

// `text` in lines of at most `width` characters, broken at blanks; a word
// longer than that has a line of its own.
std::vector<std::string> wrapped(const std::string& text, size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find(' ', start), text.size());
        std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void legend(std::string& svg, const ChartPlace& place, const std::vector<ChartStation>& stations,
            const RingScale& scale)
{
    double y = 110;
    auto line = [&](const std::string& text, const char* attributes, double advance) {
        svg += "<text x=\"" + at(legend_left) + "\" y=\"" + at(y) + "\"" + attributes + ">" + text +
               "</text>\n";
        y += advance;
    };
    svg += "<g id=\"legend\" font-size=\"12\" fill=\"#241f31\">\n";
    line("Reception (F(50,90) margin)", " font-weight=\"bold\" font-size=\"13\"", 22);
    const char* margins[] = {"20 dB or more", "10 to 20 dB", "0 to 10 dB", "-10 to 0 dB",
                             "below -10 dB"};
    for (int c = 0; c <= int(reception::Reception::none); ++c) {
        auto r = reception::Reception(c);
        svg += marker({legend_left + 6, y - 4}, false, class_colour[c]) + "\n";
        svg += "<text x=\"" + at(legend_left + 18) + "\" y=\"" + at(y) + "\">" +
               std::string(reception::reception_name(r)) + ", " + margins[c] + "</text>\n";
        std::string advice(reception::antenna_advice(r));
        if (!advice.empty())
            svg += "<text x=\"" + at(legend_left + 18) + "\" y=\"" + at(y + 14) +
                   "\" font-size=\"10\" fill=\"#5e5c64\">" + xml_escaped(advice) + "</text>\n";
        y += 34;
    }
    if (std::any_of(stations.begin(), stations.end(), [](const ChartStation& s) { return !s.reception; })) {
        svg += marker({legend_left + 6, y - 4}, false, not_predicted_colour) + "\n";
        svg += "<text x=\"" + at(legend_left + 18) + "\" y=\"" + at(y) + "\">not predicted</text>\n";
        y += 24;
    }
    svg += marker({legend_left + 6, y - 4}, true, "#ffffff") + "\n";
    svg += "<text x=\"" + at(legend_left + 18) + "\" y=\"" + at(y) +
           "\">directional: its field is a best case</text>\n";
    y += 30;
    svg += "<line x1=\"" + at(legend_left) + "\" y1=\"" + at(y - 4) + "\" x2=\"" + at(legend_left + 14) +
           "\" y2=\"" + at(y - 4) + "\" stroke=\"#c01c28\" stroke-width=\"2\" stroke-dasharray=\"4 3\"/>\n";
    svg += "<text x=\"" + at(legend_left + 18) + "\" y=\"" + at(y) + "\">magnetic north (MN)" +
           (place.declination ? ", " + declination_text(*place.declination) : std::string()) + "</text>\n";
    y += 16;
    if (!place.declination)
        for (const std::string& part : wrapped("Not drawn. " + place.no_declination, legend_characters))
            line(xml_escaped(part), " font-size=\"10\" fill=\"#5e5c64\"", 13);
    y += 14;
    line("Labels: call sign and RF channel", "", 18);
    line("Rings every " + km_text(scale.step_km) + "; bearings true", "", 18);
    svg += "</g>\n";
}

// A path in a message: whole, as the user typed it, unless it holds what a
// terminal would act on or bytes that are not UTF-8.
std::string path_shown(const std::string& path)
{
    for (size_t i = 0; i < path.size();) {
        size_t length = import::utf8_length(path, i);
        if (!length)
            return import::shown(path);
        i += length;
    }
    return import::find_control(path) == path.npos ? path : import::shown(path);
}

}  // namespace

RingScale ring_scale(double farthest_km)
{
    constexpr int most = 5;
    if (!(farthest_km > 0) || !std::isfinite(farthest_km))
        return {1, 1};
    for (double power = 1;; power *= 10)
        for (double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            double step = mantissa * power;
            if (step * most >= farthest_km)
                return {step, int(std::ceil(farthest_km / step))};
        }
}

ChartFrame chart_frame(double farthest_km)
{
    return {chart_centre, chart_radius, ring_scale(farthest_km).outer_km()};
}

ChartPoint chart_point(const ChartFrame& frame, double km, std::optional<double> bearing)
{
    if (!bearing)
        return frame.centre;
    double r = frame.radius * km / frame.outer_km;
    double angle = *bearing * pi / 180;
    return {frame.centre.x + r * std::sin(angle), frame.centre.y - r * std::cos(angle)};
}

std::string xml_escaped(std::string_view text)
{
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = import::utf8_length(text, i);
        std::string_view character = text.substr(i, std::max<size_t>(length, 1));
        i += character.size();
        // U+FFFE and U+FFFF are not characters XML allows either.
        bool nonchar = character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF";
        if (!length || nonchar || import::find_control(character) == 0) {
            out += replacement;
            continue;
        }
        switch (character[0]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += character;
        }
    }
    return out;
}

std::string polar_chart_svg(const ChartPlace& place, const std::vector<ChartStation>& stations)
{
    double farthest = 0;
    for (const ChartStation& s : stations)
        farthest = std::max(farthest, s.km);
    RingScale scale = ring_scale(farthest);
    ChartFrame frame = chart_frame(farthest);

    std::string title = "TV stations round " + place.name + " on " + place.date;
    std::string where = degrees(place.latitude, 'N', 'S') + ", " + degrees(place.longitude, 'E', 'W') +
                        (place.declination ? "; magnetic declination " + declination_text(*place.declination)
                                           : "; no magnetic declination (see the legend)") +
                        "; " + std::to_string(stations.size()) +
                        (stations.size() == 1 ? " station" : " stations");

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + at(page_width) +
           "\" height=\"" + at(page_height) + "\" viewBox=\"0 0 " + at(page_width) + " " +
           at(page_height) + "\" font-family=\"sans-serif\">\n";
    svg += "<title>" + xml_escaped(title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"24\" y=\"36\" font-size=\"20\" font-weight=\"bold\" fill=\"#241f31\">" +
           xml_escaped(title) + "</text>\n";
    svg += "<text x=\"24\" y=\"60\" font-size=\"13\" fill=\"#3d3846\">" + xml_escaped(where) +
           "</text>\n";
    std::vector<Box> taken;
    rings(svg, frame, scale, taken);
    if (place.declination)
        magnetic_north(svg, frame, *place.declination);
    // The place: a cross at the centre.
    svg += "<g id=\"place\" stroke=\"#241f31\" stroke-width=\"2\"><line x1=\"" + at(frame.centre.x - 7) +
           "\" y1=\"" + at(frame.centre.y) + "\" x2=\"" + at(frame.centre.x + 7) + "\" y2=\"" +
           at(frame.centre.y) + "\"/><line x1=\"" + at(frame.centre.x) + "\" y1=\"" +
           at(frame.centre.y - 7) + "\" x2=\"" + at(frame.centre.x) + "\" y2=\"" +
           at(frame.centre.y + 7) + "\"/></g>\n";
    stations_drawn(svg, frame, stations, taken);
    legend(svg, place, stations, scale);
    svg += "</svg>\n";
    return svg;
}

ChartPlace chart_place(const NearReport& report)
{
    ChartPlace place;
    // Named as the table's line above names it.
    place.name = report.kind == PlaceKind::zip_code    ? "ZIP " + report.place
                 : report.kind == PlaceKind::call_sign ? report.place + "'s site"
                                                       : report.place;
    place.latitude = report.latitude;
    place.longitude = report.longitude;
    place.date = reception::date_text(report.date);
    place.declination = report.declination_deg;
    place.no_declination = report.why_no_declination;
    return place;
}

std::vector<ChartStation> chart_stations(const NearReport& report)
{
    auto column = [&](const char* name) { return column_index(report, name); };
    size_t km = column("km"), bearing = column("bearing"), call = column("call"),
           channel = column("channel"), reception = column("reception"),
           directional = column("directional");
    auto number = [](const std::string& cell) {
        double value = 0;
        return parse_decimal(cell, value) ? std::optional<double>(value) : std::nullopt;
    };
    std::vector<ChartStation> stations;
    for (const std::vector<std::string>& row : report.rows) {
        ChartStation s;
        s.call = row[call];
        s.channel = int(number(row[channel]).value_or(0));
        s.km = number(row[km]).value_or(0);
        s.bearing = number(row[bearing]);
        for (int c = 0; c <= int(reception::Reception::none); ++c)
            if (row[reception] == reception::reception_name(reception::Reception(c)))
                s.reception = reception::Reception(c);
        s.directional = row[directional] == "yes";
        stations.push_back(s);
    }
    return stations;
}

bool write_chart(const std::string& path, const std::string& text, std::string& error)
{
    namespace fs = std::filesystem;
    auto failed = [&](const std::string& reason) {
        error = "cannot write the chart to " +
                (path == "-" ? std::string("standard output") : path_shown(path)) + ": " + reason;
        return false;
    };
    auto put = [&](std::FILE* out) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    };
    if (path == "-")
        return put(stdout) || failed(std::strerror(errno));
    fs::path target(path);
    std::error_code ec;
    fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status))
        return failed("it is a folder");
    // A device or a pipe is written to as it is: renaming over it would
    // take its name away.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        errno = 0;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return failed(std::strerror(errno));
        bool written = put(out);
        int why = errno;
        written = std::fclose(out) == 0 && written;
        return written || failed(std::strerror(why ? why : errno));
    }
    // A name of its own beside the target, so that the rename stays on one
    // file system and two runs cannot write into each other's file.
    fs::path temporary = target;
    temporary += "." + std::to_string(std::random_device()() % 1000000) + ".tmp";
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(text.data(), std::streamsize(text.size()));
    if (out)
        out.close();
    if (!out) {
        std::string reason = errno ? std::strerror(errno) : "write failed";
        fs::remove(temporary, ec);
        return failed(reason);
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return failed(ec.message());
    }
    return true;
}

}  // namespace find
