// The print job, for the programs that print through printer 0 (the menu,
// the viewer, the command interpreter).  Everything printed from the first
// byte until the program waits for the user is one job: one print-out on a
// print queue, however many programs wrote into it.
#pragma once

namespace machine {

void printer_end_job();  // the program waits for the user: the job is complete
void printer_finish();   // at the end: close the printer, wait for a print command

}  // namespace machine
