// The polar chart's document read back by a real XML parser (python3's),
// and rendered by a real SVG renderer (rsvg-convert), as a browser or an
// image viewer would take it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/unit/tool_run.h"
#include "tools/find/polar_chart.h"

namespace fs = std::filesystem;

namespace {

// Prints, a line each, what the tests look at: anything that would reach
// outside the file, the fonts, the title, the texts, each station's tip,
// label and marker, the legend's swatches and the magnetic north line.
const char reader[] = R"(
import sys, xml.etree.ElementTree as ET
ns = '{http://www.w3.org/2000/svg}'
root = ET.parse(sys.argv[1]).getroot()
print('root|' + root.tag)
for e in root.iter():
    tag = e.tag.replace(ns, '')
    if tag in ('image', 'script', 'style', 'foreignObject', 'a', 'use'):
        print('outside|' + tag)
    for k, v in e.attrib.items():
        if 'href' in k or 'url(' in v:
            print('outside|' + k)
        if k == 'font-family':
            print('font|' + v)
    if tag == 'text':
        print('text|' + ''.join(e.itertext()))
print('title|' + root.find(ns + 'title').text)
def marker(m):
    if m.tag == ns + 'circle':
        return 'dot', float(m.get('cx')), float(m.get('cy'))
    x, y = m.get('points').split()[0].split(',')
    return 'triangle', float(x), float(y) + 6.5
for g in root.iter(ns + 'g'):
    if g.get('class') == 'station':
        m = [c for c in g if c.tag in (ns + 'circle', ns + 'polygon')][0]
        shape, x, y = marker(m)
        label = g.find(ns + 'text')
        print('station|%s|%s|%s|%.1f|%.1f|%s|%s,%s,%s' % (g.find(ns + 'title').text, label.text,
              shape, x, y, m.get('fill'), label.get('x'), label.get('y'), label.get('text-anchor', 'start')))
    if g.get('id') == 'legend':
        for m in g:
            if m.tag in (ns + 'circle', ns + 'polygon'):
                print('swatch|' + marker(m)[0] + '|' + m.get('fill'))
    if g.get('id') == 'magnetic-north':
        line = g.find(ns + 'line')
        print('magnetic|%s|%s' % (line.get('x2'), line.get('y2')))
)";

// Asks the shell whether the program is on the PATH: command -v exits with 0 when it finds one,
// and its output is thrown away. The name goes into the shell line unquoted, so callers pass a
// plain word.
bool have(const char* program)
{
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Splits a line of the reader's output at each bar. An empty field in the middle is kept, but a
// last one is dropped: "text|" gives one part, not two, so whoever reads l[1] of a text line
// checks the size first.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, '|');)
        parts.push_back(part);
    return parts;
}

// U+FFFD, the replacement character, in UTF-8. The tests expect one wherever the chart was given
// something its text may not hold.
const std::string fffd = "\xEF\xBF\xBD";

class ChartDocument : public testing::Test {
protected:
    // Made when googletest constructs the fixture, which it does anew for each test, and deleted
    // in TearDown.
    fs::path work = tool_run::fresh_folder("kavorn-chart-document");
    // The name holds the characters XML needs escaped and an ESC, which XML 1.0 cannot hold even
    // escaped. Longitude and declination are negative, for west.
    find::ChartPlace place{"Hollow & \"Creek\" <ZIP>\x1b]0;", 40.5, -74.25, "2027-01-01", -12.4, ""};
    std::vector<find::ChartStation> stations;

    void SetUp() override
    {
        using R = reception::Reception;
        // Each reception class once, then a station with no prediction. The tests rely on its
        // index, 5, and on the farthest distance, 100 km, which sets the chart's scale. Its call
        // sign already looks like a tag and an entity, so escaping left out or done twice would
        // show when read back.
        stations = {
            {"WAAA", 7, 0, std::nullopt, R::strong, false},     // at the place itself
            {"WBBB", 22, 20, 0.0, R::moderate, false},
            {"WCCC", 33, 40, 90.0, R::weak, false},
            {"WDDD", 44, 60, 180.0, R::fringe, true},
            {"WEEE", 3, 100, 270.0, R::none, false},
            {"K<b>&amp;\x1b[2J\xff", 51, 80, 45.0, std::nullopt, false},
        };
        // Ten towers on one farm, more than a column of labels: theirs must
        // not lie on each other.
        for (int i = 0; i < 10; ++i)
            stations.push_back({"WFM" + std::string(1, char('A' + i)), 14 + i, 30, 300.0, R::weak, false});
    }
    void TearDown() override { fs::remove_all(work); }

    // The parser's lines of the chart of `place` and the stations, split
    // into their fields; the test fails when the document is not XML.
    std::vector<std::vector<std::string>> read_back()
    {
        // The chart is drawn anew from the members on each call, so a test can change `place` and
        // read back again.
        tool_run::write_text(work / "chart.svg", find::polar_chart_svg(place, stations));
        tool_run::write_text(work / "reader.py", reader);
        tool_run::Result r = tool_run::run({}, work, "python3",
                                           {(work / "reader.py").string(), (work / "chart.svg").string()});
        // A document that does not parse ends python3 with a traceback and a code other than 0.
        // This is an EXPECT because googletest's ASSERT macros need a function returning void; the
        // lines may therefore come back empty.
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<std::vector<std::string>> lines;
        std::stringstream s(r.out);
        for (std::string line; std::getline(s, line);)
            lines.push_back(fields(line));
        return lines;
    }
};

TEST_F(ChartDocument, IsSvgReachingNothingOutsideInTheGenericFont)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed: the chart's XML is not checked";
    auto lines = read_back();
    // Stops here when the reader printed nothing, as lines[0] would then not exist.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (std::vector<std::string>{"root", "{http://www.w3.org/2000/svg}svg"}));
    std::set<std::string> fonts;
    for (const auto& l : lines) {
        EXPECT_NE(l[0], "outside") << l[1];
        if (l[0] == "font")
            fonts.insert(l[1]);
    }
    // Comparing whole sets also fails a chart that names no font at all.
    EXPECT_EQ(fonts, std::set<std::string>{"sans-serif"});
}

TEST_F(ChartDocument, TitleNamesThePlaceAndDate)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed: the chart's XML is not checked";
    std::string title, texts;
    for (const auto& l : read_back()) {
        if (l[0] == "title")
            title = l[1];
        if (l[0] == "text")
            texts += l.size() > 1 ? l[1] + "\n" : "\n";
    }
    // The parser undoes the escaping, so the quotes, the ampersand and the angle brackets come
    // back as themselves. Only the ESC is replaced; the printable "]0;" after it stays.
    std::string name = "Hollow & \"Creek\" <ZIP>" + fffd + "]0;";
    EXPECT_EQ(title, "TV stations round " + name + " on 2027-01-01");
    // The title is also drawn on the page, as a text element of its own or at the end of one, not
    // just held in the title element.
    EXPECT_NE(texts.find(title + "\n"), std::string::npos) << texts;
    EXPECT_NE(texts.find("40.5000\u00b0 N, 74.2500\u00b0 W; magnetic declination 12.4\u00b0 W"), std::string::npos)
        << texts;
}

TEST_F(ChartDocument, EachStationAtItsPointInItsClassColourWithItsLabel)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed: the chart's XML is not checked";
    auto lines = read_back();
    // The frame the chart itself should have used: its farthest station, WEEE, is at 100 km.
    find::ChartFrame frame = find::chart_frame(100);
    std::vector<std::string> swatches;
    // Two stations with one label would fall into one entry, which the comparison with
    // stations.size() below would catch.
    std::map<std::string, std::vector<std::string>> drawn;  // by label
    for (const auto& l : lines) {
        if (l[0] == "swatch")
            swatches.push_back(l[1] + " " + l[2]);
        if (l[0] == "station")
            drawn[l[2]] = l;
    }
    // Five classes, a station not predicted, then the directional mark.
    ASSERT_EQ(swatches.size(), 7u);
    // The strings hold shape and colour together, so the directional triangle may share its colour
    // with a dot and still count as different.
    std::set<std::string> fills;
    for (const auto& s : swatches)
        fills.insert(s);
    EXPECT_EQ(fills.size(), 7u);
    ASSERT_EQ(drawn.size(), stations.size());
    for (size_t i = 0; i < stations.size(); ++i) {
        const find::ChartStation& s = stations[i];
        // For the station at index 5 the ESC and the stray byte FF each become one U+FFFD, while
        // "&amp;" comes back as those five characters, not as an ampersand.
        std::string call = i == 5 ? "K<b>&amp;" + fffd + "[2J" + fffd : s.call;
        std::string label = call + " " + std::to_string(s.channel);
        ASSERT_TRUE(drawn.count(label)) << label;
        const auto& d = drawn[label];
        find::ChartPoint p = find::chart_point(frame, s.km, s.bearing);
        // The reader prints one decimal, so a figure can be off by 0.05 from rounding alone. For a
        // triangle it has already added 6.5 to the top point's y to get the centre.
        EXPECT_NEAR(std::stod(d[4]), p.x, 0.051) << label;
        EXPECT_NEAR(std::stod(d[5]), p.y, 0.051) << label;
        EXPECT_EQ(d[3], s.directional ? "triangle" : "dot") << label;
        // The class's number is used as the index, so the legend has to list the classes in the
        // enum's order, with "not predicted" sixth.
        size_t swatch = s.reception ? size_t(*s.reception) : 5;
        // Compared with the dot swatch even for a triangle: a directional station changes its
        // shape but keeps the colour of its class.
        EXPECT_EQ("dot " + d[6], swatches[swatch]) << label;
        // rfind from position 0 tests that the tip starts with the text, as "WAAA, channel 7, ".
        EXPECT_EQ(d[1].rfind(call + ", channel " + std::to_string(s.channel) + ", ", 0), 0u) << d[1];
    }
    EXPECT_NE(drawn["WDDD 44"][1].find("fringe, directional"), std::string::npos);
    // The ten farm stations share one point, 30 km at 300 degrees, so their labels must differ in
    // x, y or anchor, which field 7 holds.
    std::set<std::string> farm_labels;
    for (int i = 0; i < 10; ++i)
        farm_labels.insert(drawn["WFM" + std::string(1, char('A' + i)) + " " + std::to_string(14 + i)][7]);
    EXPECT_EQ(farm_labels.size(), 10u);

    // With room to spare, no label lies on another or on a marker, taking
    // 0.7 em a character and the height of capitals and digits.
    struct Box {
        double left, top, right, bottom;
    };
    // Boxes that only touch count as apart. SVG's y grows downwards, so top is the smaller number.
    auto apart = [](const Box& a, const Box& b) {
        return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    };
    std::vector<Box> boxes, markers;
    for (const auto& [label, d] : drawn) {
        std::stringstream place(d[7]);
        std::string x, y, anchor;
        std::getline(place, x, ',');
        std::getline(place, y, ',');
        std::getline(place, anchor);
        // Skips UTF-8 continuation bytes, so that U+FFFD counts as one character and not three.
        double characters = double(std::count_if(label.begin(), label.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        // "WAAA 7" has 6 characters and is taken as 0.7 * 11 * 6 = 46.2 wide. A label anchored at
        // its end reaches left from x; one with another anchor is taken to start there.
        double width = 0.7 * 11 * characters, left = std::stod(x) - (anchor == "end" ? width : 0);
        boxes.push_back({left, std::stod(y) - 8.5, left + width, std::stod(y) + 1});
        markers.push_back({std::stod(d[4]) - 5, std::stod(d[5]) - 5, std::stod(d[4]) + 5, std::stod(d[5]) + 5});
    }
    // Boxes and markers were pushed in the same order, so one index means one station. Each pair
    // of labels is compared once, but each label with every marker, its own included.
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = 0; j < boxes.size(); ++j) {
            if (j > i) {
                EXPECT_TRUE(apart(boxes[i], boxes[j])) << "labels " << i << " and " << j;
            }
            EXPECT_TRUE(apart(boxes[i], markers[j])) << "label " << i << " and marker " << j;
        }
    }
}

TEST_F(ChartDocument, MagneticNorthAtTheDeclinationOrWhyNot)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed: the chart's XML is not checked";
    // Magnetic north lies at the true bearing equal to the declination: -12.4 is 12.4 degrees west
    // of north, taken here out to the 100 km of the outer ring.
    find::ChartPoint rim = find::chart_point(find::chart_frame(100), 100, -12.4);
    // Counted because the loop's checks would pass unnoticed if no line were drawn.
    int magnetic = 0;
    for (const auto& l : read_back())
        if (l[0] == "magnetic") {
            ++magnetic;
            EXPECT_NEAR(std::stod(l[1]), rim.x, 0.051);
            EXPECT_NEAR(std::stod(l[2]), rim.y, 0.051);
        }
    EXPECT_EQ(magnetic, 1);

    // Without a declination the line must be gone, and the reason must stand in the legend.
    place.declination.reset();
    place.no_declination = "2031-06-01 is outside the magnetic model's years";
    std::string texts;  // joined by blanks, as the legend's lines are broken
    for (const auto& l : read_back()) {
        EXPECT_NE(l[0], "magnetic");
        if (l[0] == "text" && l.size() > 1)
            texts += l[1] + " ";
    }
    EXPECT_NE(texts.find("; no magnetic declination (see the legend)"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Not drawn. 2031-06-01 is outside the magnetic model's years"), std::string::npos) << texts;
}

TEST_F(ChartDocument, RendersToAnImage)
{
    if (!have("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin): the chart is not rendered";
    tool_run::write_text(work / "chart.svg", find::polar_chart_svg(place, stations));
    tool_run::Result r = tool_run::run({}, work, "rsvg-convert",
                                       {"-o", (work / "chart.png").string(), (work / "chart.svg").string()});
    EXPECT_EQ(r.code, 0);
    // Warnings fail the test too, not just a refusal to render.
    EXPECT_EQ(r.err, "");
    std::string png = tool_run::read_text(work / "chart.png");
    // A PNG starts with an 8-byte signature, then the IHDR chunk's length and name, 4 bytes each,
    // then width at 16 and height at 20: 24 bytes in all.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Reads a big-endian number: bytes 0, 0, 4, 16 give 4 * 256 + 16 = 1040. Without the casts,
    // bytes from 0x80 up would be negative where char is signed.
    auto be32 = [&](size_t at) {
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
               (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(be32(16), 1040);  // the page's width and height
    EXPECT_EQ(be32(20), 800);
}

TEST(ChartDevice, IsWrittenToAsItIsNotRenamedOver)
{
    std::string error;
    ASSERT_TRUE(find::write_chart("/dev/null", "<svg/>\n", error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Looks for a leftover temporary file named after the target with a dot and a suffix.
    for (const auto& e : fs::directory_iterator("/dev"))
        EXPECT_EQ(e.path().string().find("/dev/null."), std::string::npos) << e.path();
}

}  // namespace
