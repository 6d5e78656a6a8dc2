// Any bytes from the terminal through the key decoder, with pauses (the
// user stopping for a while) where the input says.  The first byte chooses
// UTF-8 or Latin-1 input, whether a cursor report is awaited and whether the
// mouse is reported; the second is the byte that stands for a pause wherever
// it comes after.
//
// Whatever the bytes: no byte gives more than two keys (the terminal's key
// buffer is sized by it), every key is a PC key event or a notch of the
// mouse wheel, a printable byte
// between sequences is its own key, a pause leaves nothing held, a report
// comes only when awaited, and cutting the input into other reads changes
// nothing, as long as an Esc and the byte after it stay in one read (the
// two are then an Alt key).

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/vt/key_decoder.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

constexpr uint8_t highest_scan = 0x86;  // F12
constexpr int largest_report_number = 1000000;

struct Event {
    int kind;  // 0 key, 1 break, 2 cursor report
    int a, b;
    bool operator==(const Event&) const = default;
};

std::vector<Event> events;

void on_key(machine::KeyEvent k) { events.push_back({0, k.code, k.scan}); }
void on_break() { events.push_back({1, 0, 0}); }
void on_report(int row, int column) { events.push_back({2, row, column}); }

void start(uint8_t flags) {
    events.clear();
    vt::key_decoder_start({on_key, on_break, on_report}, flags & 1);
    if (flags & 2) vt::key_decoder_expect_report();
    if (flags & 4) vt::key_decoder_expect_mouse(true);
}

size_t keys_since(size_t mark) {
    size_t n = 0;
    for (size_t i = mark; i < events.size(); ++i) n += events[i].kind == 0;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0], pause = data[1];
    const uint8_t* input = data + 2;
    size_t length = size - 2;

    // One byte a read (Escs with the byte after them), checking each.
    start(flags);
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = input[i];
        size_t mark = events.size();
        if (b == pause) {
            vt::key_decoder_pause();
            require(!vt::key_decoder_holding());
            require(events.size() - mark <= 1);
            continue;
        }
        bool between_sequences = !vt::key_decoder_holding();
        size_t bytes = 1;
        while (input[i + bytes - 1] == 0x1B && i + bytes < length && input[i + bytes] != pause) ++bytes;
        vt::key_decoder_feed(input + i, bytes);
        i += bytes - 1;
        require(keys_since(mark) <= 2 * bytes);
        if (between_sequences && bytes == 1 && b >= 0x20 && b < 0x7F) {
            require(events.size() == mark + 1);
            require(events[mark].kind == 0 && events[mark].a == b && events[mark].b != 0);
        }
    }
    vt::key_decoder_pause();
    require(!vt::key_decoder_holding());

    // Every key takes at least one byte of its own, and every Esc key the
    // byte 1Bh that began it (code 27 with scan code 0 is the glyph of a
    // character typed, not the key).
    size_t fed = 0, escape_bytes = 0, keys = 0, escape_keys = 0;
    for (size_t i = 0; i < length; ++i) {
        if (input[i] == pause) continue;
        ++fed;
        escape_bytes += input[i] == 0x1B;
    }
    int reports = 0;
    for (const Event& e : events) {
        keys += e.kind == 0;
        escape_keys += e.kind == 0 && e.a == 27 && e.b != 0;
        if (e.kind == 0) {
            require(e.b <= highest_scan || e.b == machine::scan_wheel_up || e.b == machine::scan_wheel_down);
            if (e.a == 0) require(e.b != 0);  // a key without a character has its scan code
        } else if (e.kind == 2) {
            ++reports;
            require(e.a >= 0 && e.a <= largest_report_number && e.b >= 0 && e.b <= largest_report_number);
        }
    }
    require(reports <= ((flags & 2) ? 1 : 0));
    require(keys <= fed && escape_keys <= escape_bytes);

    // The same input in as few reads as the pauses allow: the same events.
    std::vector<Event> one_by_one = std::move(events);
    start(flags);
    size_t from = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && input[i] != pause) continue;
        vt::key_decoder_feed(input + from, i - from);
        vt::key_decoder_pause();
        from = i + 1;
    }
    require(events == one_by_one);
    return 0;
}
