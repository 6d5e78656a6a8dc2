// Terminal modes compared by name, so a failing test says what was left changed.

#include <termios.h>

#include <algorithm>
#include <string>

#include "harness.h"

namespace e2e {

namespace {

// The pointer to member lets one table cover all four flag words: mode_difference reads the same
// bit from either mode with a.*f.field & f.bit.
struct Flag {
    const char* name;
    uint32_t TerminalMode::*field;
    uint32_t bit;
};

// A bit without an entry here is still reported, as a change of its whole word, but not by name.
// CSIZE is a mask of several bits, so its value is a number rather than on or off.
const Flag flags[] = {
    {"IGNBRK", &TerminalMode::iflag, IGNBRK}, {"BRKINT", &TerminalMode::iflag, BRKINT},
    {"IGNPAR", &TerminalMode::iflag, IGNPAR}, {"PARMRK", &TerminalMode::iflag, PARMRK},
    {"INPCK", &TerminalMode::iflag, INPCK},   {"ISTRIP", &TerminalMode::iflag, ISTRIP},
    {"INLCR", &TerminalMode::iflag, INLCR},   {"IGNCR", &TerminalMode::iflag, IGNCR},
    {"ICRNL", &TerminalMode::iflag, ICRNL},   {"IXON", &TerminalMode::iflag, IXON},
    {"IXANY", &TerminalMode::iflag, IXANY},   {"IXOFF", &TerminalMode::iflag, IXOFF},
    {"IUTF8", &TerminalMode::iflag, IUTF8},   {"OPOST", &TerminalMode::oflag, OPOST},
    {"ONLCR", &TerminalMode::oflag, ONLCR},   {"OCRNL", &TerminalMode::oflag, OCRNL},
    {"CSIZE", &TerminalMode::cflag, CSIZE},   {"CSTOPB", &TerminalMode::cflag, CSTOPB},
    {"CREAD", &TerminalMode::cflag, CREAD},   {"PARENB", &TerminalMode::cflag, PARENB},
    {"HUPCL", &TerminalMode::cflag, HUPCL},   {"CLOCAL", &TerminalMode::cflag, CLOCAL},
    {"ISIG", &TerminalMode::lflag, ISIG},     {"ICANON", &TerminalMode::lflag, ICANON},
    {"ECHO", &TerminalMode::lflag, ECHO},     {"ECHOE", &TerminalMode::lflag, ECHOE},
    {"ECHOK", &TerminalMode::lflag, ECHOK},   {"ECHONL", &TerminalMode::lflag, ECHONL},
    {"ECHOCTL", &TerminalMode::lflag, ECHOCTL}, {"ECHOKE", &TerminalMode::lflag, ECHOKE},
    {"NOFLSH", &TerminalMode::lflag, NOFLSH}, {"TOSTOP", &TerminalMode::lflag, TOSTOP},
    {"IEXTEN", &TerminalMode::lflag, IEXTEN},
};

struct ControlCharacter {
    const char* name;
    size_t index;
};

// The V constants are indexes into the control character array and depend on the platform, so they
// are looked up by value; the order of entries does not matter.
const ControlCharacter control_characters[] = {
    {"VINTR", VINTR},   {"VQUIT", VQUIT}, {"VERASE", VERASE},     {"VKILL", VKILL},       {"VEOF", VEOF},
    {"VTIME", VTIME},   {"VMIN", VMIN},   {"VSTART", VSTART},     {"VSTOP", VSTOP},       {"VSUSP", VSUSP},
    {"VEOL", VEOL},     {"VEOL2", VEOL2}, {"VREPRINT", VREPRINT}, {"VDISCARD", VDISCARD}, {"VWERASE", VWERASE},
    {"VLNEXT", VLNEXT},
};

// An index that no entry has still gets a label: 40 gives "cc[40]", so a change in an unnamed slot
// is not lost.
std::string control_character_name(size_t i) {
    for (const ControlCharacter& c : control_characters)
        if (c.index == i) return c.name;
    return "cc[" + std::to_string(i) + "]";
}

}  // namespace

bool TerminalMode::canonical() const { return lflag & ICANON; }
bool TerminalMode::echo() const { return lflag & ECHO; }

// Entries read from a to b, so the earlier mode goes first. A changed named flag shows twice, by
// name and in its word: on Linux, turning off echo alone gives "ECHO 8 -> 0" and then the two
// values of lflag.
std::string mode_difference(const TerminalMode& a, const TerminalMode& b) {
    std::string out;
    auto note = [&](const std::string& s) { out += (out.empty() ? "" : ", ") + s; };
    for (const Flag& f : flags) {
        // The masked values stay unshifted. On Linux a change from CS8 to CS7 is told as "CSIZE 48
        // -> 32".
        uint32_t x = a.*f.field & f.bit, y = b.*f.field & f.bit;
        if (x != y) note(std::string(f.name) + " " + std::to_string(x) + " -> " + std::to_string(y));
    }
    // The whole words are compared as well, to catch bits that the flags table does not list.
    const uint32_t TerminalMode::*fields[] = {&TerminalMode::iflag, &TerminalMode::oflag, &TerminalMode::cflag,
                                              &TerminalMode::lflag};
    const char* field_names[] = {"iflag", "oflag", "cflag", "lflag"};
    for (int i = 0; i < 4; ++i)
        if (a.*fields[i] != b.*fields[i])
            note(std::string(field_names[i]) + " " + std::to_string(a.*fields[i]) + " -> " +
                 std::to_string(b.*fields[i]));
    for (size_t i = 0; i < a.cc.size() || i < b.cc.size(); ++i) {
        // The loop runs to the longer of the two arrays; -1 stands for a slot that one side lacks.
        int x = i < a.cc.size() ? a.cc[i] : -1, y = i < b.cc.size() ? b.cc[i] : -1;
        if (x == y) continue;
        note(control_character_name(i) + " " + std::to_string(x) + " -> " + std::to_string(y));
    }
    if (a.ispeed != b.ispeed || a.ospeed != b.ospeed) note("speed");
    // In mode_restored "none" would mean that the modes compare unequal in something not looked at
    // here.
    return out.empty() ? "none" : out;
}

testing::AssertionResult mode_restored(const Session& s) {
    if (s.mode_now() == s.mode_before()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "terminal mode left changed: "
                                       << mode_difference(s.mode_before(), s.mode_now());
}

// Two moments are checked: where the cursor was last made visible, from the recorded changes, and
// where it stands now. A column of 0 skips the place of the first, but a cursor that was never
// shown still fails.
testing::AssertionResult ended_on_fresh_line_after(const Session& s, int row, int column) {
    const std::vector<CursorChange>& changes = s.cursor_changes();
    auto last_shown = std::find_if(changes.rbegin(), changes.rend(), [](const CursorChange& c) { return c.visible; });
    if (last_shown == changes.rend()) return testing::AssertionFailure() << "the cursor was never shown";
    if (column != 0 && (last_shown->row != row || last_shown->column != column))
        return testing::AssertionFailure() << "the cursor was last shown at row " << last_shown->row << " column "
                                           << last_shown->column << ", not " << row << ", " << column;
    // The cursor's row is tested first, so the text of row + 1 is read only when the cursor stands
    // on it.
    if (s.cursor_row() != row + 1 || s.cursor_column() != 1 || !s.row(row + 1).empty() || !s.cursor_visible())
        return testing::AssertionFailure() << "the shell's prompt would not start an empty row " << row + 1 << ":\n"
                                           << s.screen_dump();
    return testing::AssertionSuccess();
}

}  // namespace e2e
