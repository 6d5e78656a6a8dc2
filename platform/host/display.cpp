// The machine's display_flush is the one each real machine gives the host.
#include "platform/host/host.h"
#include "platform/machine.h"

namespace machine {

void display_flush() { host::display_flush(); }

}  // namespace machine
