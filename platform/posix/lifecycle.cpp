// Power on and off: the devices come up terminal first, so that the sound
// and printer parts can rely on its wake-up, and go down in the other order.

#include <cstdlib>

#include "platform/machine.h"
#include "platform/host/host.h"
#include "platform/posix/posix.h"
#include "platform/print_job.h"

namespace machine {

void machine_start() {
    posix::terminal_start();
    host::sound_start();
}

void dos_exit(int code) {
    host::sound_finish();
    host::display_flush();  // the program's last words stand while a print command finishes
    machine::printer_finish();
    posix::terminal_finish();
    std::exit(code);
}

}  // namespace machine
