// What the pieces of the Windows machine need of one another.  Nothing
// outside platform/win32 and its tests includes this.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// ---- console/: display, keyboard, control events, halting ----------------
void console_start();      // the console's modes and code page kept, ours set, its size read
void console_hand_over();  // before a launch: flush, the user's own modes, cursor shown
// After a launch: our modes again.  When the command ran, the screen is the
// command's until the program draws; when it never started, the screen is
// still exactly what the program had drawn.
void console_take_back(bool command_ran);
void console_finish();     // at the end: last flush, the user's own modes, cursor shown

// ---- dos/: the programs launched ------------------------------------------
// From the control handler's thread, when the console closes: waits up to
// `grace_ms` for the programs launched (and theirs) to end by themselves,
// then ends those left.  At once when none runs.
void launches_end(DWORD grace_ms);

// ---- printer/ --------------------------------------------------------------
// Around a launch: the open print job, if any, as a handle the launched
// program inherits (named to it in KAVORN_PRINTER_HANDLE); what comes
// through it joins the job.  Empty when no job is open.
std::wstring printer_lend_job();
void printer_job_returned();  // the launched program has ended

// ---- text ------------------------------------------------------------------
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);
std::string message_of(DWORD error);  // Windows's words for an error, one line

}  // namespace win32
