/*
 * Sends text to printer 0 and puts its failures into words; callers build the text with
 * printed_lines, send it with print_text and pass a nonzero result to printer_problem.
 */
#include "tools/view/page_print.h"

#include "platform/machine.h"

namespace view {

uint8_t print_text(const std::string& bytes)
{
    for (char c : bytes) {
        uint8_t status = machine::printer_send(0, static_cast<uint8_t>(c));
        if (machine::printer_failure(status) != 0)
            return status;
    }
    uint8_t status = machine::printer_flush(0);
    // A status can be nonzero without a failure, so it is turned into 0, which callers test for.
    return machine::printer_failure(status) != 0 ? status : 0;
}

std::string printed_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

const char* printer_problem(uint8_t status)
{
    switch (machine::printer_failure(status)) {
    case machine::printer_out_of_paper:
        return "out of paper";
    case machine::printer_io_error:
        return "I/O error";
    default:
        return "time-out";
    }
}

}  // namespace view
