// Lines to the first printer, a byte at a time, stopping at the first
// status that says the byte did not go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace view {

// 0 when every byte went; else the status of the byte that failed.
uint8_t print_text(const std::string& bytes);

// The lines with CR-LF ends.
std::string printed_lines(const std::vector<std::string>& lines);

// What a failed status means: "out of paper", "I/O error", "time-out".
const char* printer_problem(uint8_t status);

}  // namespace view
