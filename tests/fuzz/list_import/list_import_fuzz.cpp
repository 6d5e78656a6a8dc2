// Any bytes as the FCC's station list, through the importer's CSV reading
// and row parsing, and what it accepts on through the list files it writes
// and the viewer's reading of them.
//
// Whatever the bytes: records begin on lines that only go forward, a fault
// names a line of the text (or, line 0, the file as a whole), the records
// written back out as CSV read back the same; and every station accepted
// makes a line of at most 80 plain columns that the viewer reads back as
// that station's row.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/import/csv_reader.h"
#include "tools/import/import_lists.h"
#include "tools/import/input_error.h"
#include "tools/import/list_writer.h"
#include "tools/import/state_table.h"
#include "tools/view/list_file.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

constexpr size_t list_width = 80;

// Lines of the text: one more than its line ends (CR LF, LF or a lone CR).
long line_count(std::string_view text) {
    long ends = 0;
    for (size_t i = 0; i < text.size(); ++i)
        ends += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    return 1 + ends;
}

// The records, or false at a fault (whose line must be in the text).
bool read_records(std::string_view text, std::vector<import::CsvRecord>& records) {
    long lines = line_count(text);
    import::CsvCursor cursor = import::csv_open(text);
    import::CsvRecord record;
    try {
        while (import::csv_next(cursor, record)) {
            require(record.line >= 1 && record.line <= lines);
            require(records.empty() || record.line > records.back().line);
            require(!record.fields.empty());
            records.push_back(record);
        }
    } catch (const import::InputError& e) {
        require(e.line >= 1 && e.line <= lines && !e.message.empty());
        return false;
    }
    require(cursor.pos == text.size());
    return true;
}

// The records as CSV again, every field quoted.  No field holds a line end:
// the reader ends a plain field there and refuses one inside quotes.
void write_records(const std::vector<import::CsvRecord>& records, std::string& out) {
    out = "\xEF\xBB\xBF";  // taken off again, so a field may begin like one
    for (const import::CsvRecord& record : records) {
        for (size_t i = 0; i < record.fields.size(); ++i) {
            const std::string& f = record.fields[i];
            require(f.find_first_of("\r\n") == std::string::npos);
            if (i) out += ',';
            out += '"';
            for (char c : f) out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        out += "\r\n";
    }
}

// "61-20-09N", "149-30-55W": degrees to 90 or 180, minutes and seconds
// below 60, the hemisphere last.
bool is_coordinate(const std::string& text, bool latitude) {
    int degrees = 0, minutes = 0, seconds = 0, used = 0;
    char hemisphere = 0;
    if (std::sscanf(text.c_str(), "%3d-%2d-%2d%c%n", &degrees, &minutes, &seconds, &hemisphere, &used) != 4)
        return false;
    size_t dash = text.find('-');
    bool form = used == static_cast<int>(text.size()) && dash >= 1 && text.size() == dash + 7;
    bool range = degrees >= 0 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60 &&
                 (degrees < (latitude ? 90 : 180) || (degrees == (latitude ? 90 : 180) && minutes == 0 && seconds == 0));
    std::string_view sides = latitude ? "NS" : "EW";
    return form && range && sides.find(hemisphere) != std::string_view::npos;
}

bool is_plain(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

void check_lists(const import::Imported& imported) {
    long stations = 0;
    for (const import::StateList& state : import::state_lists()) {
        const std::vector<import::Station>& list = imported.lists[state.number - 1];
        stations += static_cast<long>(list.size());
        std::string text = import::list_file_text(state, list);
        view::ListFile read = view::parse_list(text);
        require(read.rows.size() == list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const import::Station& s = list[i];
            require(s.channel >= 2 && s.channel <= 69);
            require(is_coordinate(s.latitude, true) && is_coordinate(s.longitude, false));
            std::string line = import::station_line(s);
            require(line.size() <= list_width && is_plain(line));
            require(read.rows[i] == line);
        }
        for (const std::vector<std::string>* part : {&read.top, &read.bottom})
            for (const std::string& line : *part) require(line.size() <= list_width && is_plain(line));
    }
    require(stations == imported.stations);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<import::CsvRecord> records;
    if (read_records(text, records)) {
        std::string again;
        std::vector<import::CsvRecord> reread;
        write_records(records, again);
        require(read_records(again, reread) && reread.size() == records.size());
        for (size_t i = 0; i < records.size(); ++i) require(reread[i].fields == records[i].fields);
    }

    try {
        check_lists(import::read_station_list(text));
    } catch (const import::InputError& e) {
        // Line 0: the file as a whole (no station for any list).
        require(e.line >= 0 && e.line <= line_count(text) && !e.message.empty());
    }
    return 0;
}
