// Power on and off: the console first, so that the sound and printer parts
// can rely on its wake-up, and down in the other order.

#include <cstdlib>

#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/print_job.h"
#include "platform/win32/win32.h"

namespace machine {

void machine_start() {
    win32::console_start();
    host::sound_start();
}

void dos_exit(int code) {
    host::sound_finish();
    host::display_flush();  // the program's last words stand while the printing finishes
    machine::printer_finish();
    win32::console_finish();
    std::exit(code);
}

}  // namespace machine
