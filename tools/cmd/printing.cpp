// Output to a printer port, byte by byte through the printer service.  The
// first failure ends the output; nothing is retried.

#include "platform/machine.h"
#include "tools/cmd/messages.h"
#include "tools/cmd/shell.h"

namespace cmd {

static std::string_view failure_words(uint8_t status) {
    switch (machine::printer_failure(status)) {
    case machine::printer_out_of_paper: return message::printer_out_of_paper;
    case machine::printer_io_error: return message::printer_write_fault;
    case machine::printer_timeout: return message::printer_not_ready;
    default: return {};
    }
}

static bool went(Device device, uint8_t status) {
    std::string_view words = failure_words(status);
    if (words.empty()) return true;
    fail(std::string(words) + device_label(device));
    return false;
}

bool print_bytes(Device device, std::string_view bytes) {
    int printer = printer_of(device);
    for (char byte : bytes) {
        if (break_pending()) return false;
        if (!went(device, machine::printer_send(printer, static_cast<uint8_t>(byte)))) return false;
    }
    return went(device, machine::printer_flush(printer));  // what the port holds back is this output's too
}

}  // namespace cmd
