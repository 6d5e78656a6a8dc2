// Any key events typed at input_number on the simulated machine.  The first
// byte chooses 80 or 40 columns, the next two where the cursor starts, the
// fourth how many of the following bytes make the prompt; the rest are key
// events, two bytes each (character code, scan code), and ENTER follows them.
//
// Whatever the keys: the line holds exactly what the editing rules leave
// (appended at the end, Backspace and Left arrow take one, Esc all, at most
// 255 codes), the editor takes no key past the first ENTER, the cursor is
// on the screen and hidden again afterwards, and the program ends with its
// error report exactly when the line's number is beyond single precision.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/line_input.h"
#include "console/number_conversion.h"
#include "console/runtime.h"
#include "console/screen.h"
#include "platform/pc_keys.h"
#include "platform/sim/sim.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

std::string_view prompt;
bool returned, hidden_after;

void program() {
    returned = false;
    input_number(prompt, CallSite{1});
    returned = true;
    hidden_after = !sim::cursor_shown();
}

// What the line holds once the editor has taken these keys, and how many
// it took; the keys end with ENTER.
std::string edited(std::string_view keys, size_t& taken) {
    std::string line;
    for (taken = 0; taken < keys.size();) {
        uint8_t code = static_cast<uint8_t>(keys[taken]), scan = static_cast<uint8_t>(keys[taken + 1]);
        taken += 2;
        if (code == pc::key_backspace || (code == 0 && scan == pc::scan_left)) {
            if (!line.empty()) line.pop_back();
        } else if (code == pc::key_escape) {
            line.clear();
        } else if (code == pc::key_enter) {
            break;
        } else if (line.size() < input_line_capacity) {
            line += static_cast<char>(code);
        }
    }
    return line;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    size_t prompt_length = std::min<size_t>(data[3] % 64, rest.size());
    prompt = rest.substr(0, prompt_length);
    std::string keys(rest.substr(prompt_length));
    keys.resize(keys.size() & ~size_t{1});
    keys += "\r\x1c";  // ENTER

    sim::reset((data[0] & 1) ? 1 : 3);
    sim::set_cursor(data[1] % 25 + 1, data[2] % sim::columns() + 1);
    for (size_t i = 0; i < keys.size(); i += 2)
        sim::press(static_cast<uint8_t>(keys[i]), static_cast<uint8_t>(keys[i + 1]));
    int exit_code = -1;
    try {
        runtime_main(program);
    } catch (const sim::Ended& e) {
        exit_code = e.code;
    }
    require(exit_code == 0);

    size_t taken = 0;
    std::string expected = edited(keys, taken);
    std::string_view line = input_line();
    require(line.size() <= input_line_capacity);
    require(line == expected);
    require(sim::keys_waiting() == (keys.size() - taken) / 2);

    int row = screen_cursor_row(), column = screen_cursor_column();
    require(row >= 1 && row <= 25 && column >= 0 && column <= screen_columns());
    if (column == 0) require(row == 24);

    size_t first = 0;
    while (first < line.size() && is_blank(line[first])) ++first;
    Conversion c = convert_number_text(reinterpret_cast<const uint8_t*>(line.data()) + first, line.size() - first);
    volatile float stored = static_cast<float>(c.value);
    require(returned == !std::isinf(stored));
    if (returned) require(hidden_after);
    return 0;
}
