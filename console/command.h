// Running one text as a command through the command interpreter that the
// environment's COMSPEC names.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/program_end.h"

void run_command(std::string_view text, CallSite site);

// ---- its pieces, for tests ---------------------------------------------------

constexpr size_t command_text_limit = 255;

// The value of the first entry named exactly COMSPEC, or nullptr.
const char* find_comspec(const char* environment);

// DOS's command tail for the text (cut to 255): count, "/C ", text, 0Dh,
// then a 00h that DOS does not count.  Returns the bytes written.
size_t build_command_tail(std::string_view text, uint8_t* tail);
