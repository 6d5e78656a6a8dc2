// Settings fixed when the program is built: what start-up sets, and what a
// launched command is given instead for its duration.
#pragma once

#include <cstdint>

// A break ends the program at the next step that looks for one.
constexpr bool break_checking = true;

// The numeric unit's control word while the program runs: invalid operation,
// zero divide and overflow unmasked.  While a launched command runs, every
// fault is masked.
constexpr uint16_t fpu_control_running = 0x0332;
constexpr uint16_t fpu_control_launched = 0x033F;

// Memory the program itself uses, what a launch shrinks the block to: the
// run-time's fixed data (the screen page, the input line, the tone queue,
// the command buffer) and the string area a program of this size needs.
constexpr uint32_t fixed_data_bytes = 4096 + 256 + 32 * 8 + 262;
constexpr uint32_t string_area_bytes = 3168;
constexpr uint32_t program_memory_bytes = fixed_data_bytes + string_area_bytes;
