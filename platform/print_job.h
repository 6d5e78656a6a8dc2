// The print job, for the programs that print through printer 0 (the menu,
// the viewer, the command interpreter).  Everything printed from the first
// byte until the program waits for the user is one job: one print-out on a
// print queue, however many programs wrote into it.
#pragma once

namespace machine {

void printer_end_job();  // the program waits for the user: the job is complete

// At the end: close the printer, wait for a print command to finish (for a
// bounded time).  False when something printed did not go through whole: a
// byte refused, a print command that failed or had to be stopped.
bool printer_finish();

// A print command still has a job to finish: printer_finish will wait for it.
bool print_command_running();

}  // namespace machine
