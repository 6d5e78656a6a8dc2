// The one reader of typed text: a prompt, a line edited at its end only,
// and the number its first item holds.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/extended.h"
#include "console/program_end.h"
#include "platform/machine.h"

constexpr int input_line_capacity = 255;

// Shows the prompt, reads a line, and returns its first number stored in
// single precision (0 when the line holds none).
float input_number(std::string_view prompt, CallSite site);

// ---- the steps of input_number ---------------------------------------------

void read_input_line(std::string_view prompt, bool show_question_mark, bool keep_cursor_on_line);
extended next_input_number();
machine::KeyEvent wait_for_key();

// The line as typed (for tests).
std::string_view input_line();
