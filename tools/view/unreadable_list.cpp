/*
 * Redraws a full-screen message and sleeps until a key or a break ends it, the break arriving
 * through a hook that only sets a flag.
 */
#include "tools/view/unreadable_list.h"

#include <atomic>

#include "platform/machine.h"
#include "tools/view/screen_rows.h"

namespace view {

static std::atomic<bool> break_requested;

static void on_break() { break_requested = true; }

static void draw(const std::string& error)
{
    for (int row = 0; row < screen_rows(); ++row)
        put_row(row, "", text_attr);
    put_row(screen_rows() / 2 - 1, " kavorn-view: " + error, text_attr);
    put_row(screen_rows() - 1, " Press any key to return", inverse_attr);
}

void show_unreadable(const std::string& error)
{
    take_tool_display();
    // Cleared before the hook goes in, so a break left from an earlier showing cannot end this
    // one.
    break_requested = false;
    machine::keyboard_set_break_hook(on_break);
    for (;;) {
        draw(error);
        while (!machine::key_waiting() && !break_requested)
            machine::cpu_halt();
        if (break_requested)
            break;
        machine::KeyEvent key = machine::key_read();
        // A resize comes as a key with code 0; it goes round to draw again.
        if (!(key.code == 0 && key.scan == machine::scan_display_resized))
            break;
    }
    machine::keyboard_set_break_hook(nullptr);
}

}  // namespace view
