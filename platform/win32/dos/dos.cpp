// DOS's services on Windows: date, the environment block, start-up messages,
// and load-and-execute as CreateProcessW.  The interpreter gets the command
// line "PATH" /C text, and the program's own environment.

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/host/dos_services.h"
#include "platform/machine.h"
#include "platform/vt/cp437.h"
#include "platform/win32/dos/dos_errors.h"
#include "platform/win32/dos/environment.h"
#include "platform/win32/win32.h"

namespace {

const win32::Environment& environment() {
    static const win32::Environment e = [] {
        wchar_t* strings = GetEnvironmentStringsW();
        win32::Environment built = win32::environment_block(strings);
        if (strings != nullptr) FreeEnvironmentStringsW(strings);
        return built;
    }();
    return e;
}

std::wstring from_cp437(const std::string& text) {
    std::wstring out;
    for (char c : text) out += wchar_t(vt::cp437_unicode(uint8_t(c)));
    return out;
}

// A path that lies in the environment block is read from Windows's own text
// of it, so that no character is lost to the code page.
std::wstring wide_path(const char* path) {
    const win32::Environment& e = environment();
    if (path >= e.block.data() && path < e.block.data() + e.block.size())
        return std::wstring(e.text.c_str() + (path - e.block.data()));
    return from_cp437(path);
}

// Every program launched, with the programs it starts in turn, runs in one
// job object, so that a closing console leaves none of them behind.  Where
// a job cannot be had (a process already in a job that allows none within
// it, before Windows 8), a launch runs without.
struct Launches {
    std::atomic<HANDLE> job{nullptr};
    bool job_tried = false;
} launches;

HANDLE launch_job() {
    if (!launches.job_tried) {
        launches.job_tried = true;
        launches.job = CreateJobObjectW(nullptr, nullptr);
    }
    return launches.job;
}

constexpr DWORD job_poll_ms = 20;  // how often a wait on the job's processes looks again
constexpr DWORD most_sharers = 256;

int processes_in(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return 0;
    return int(info.ActiveProcesses);
}

// Whether a program of the job still reads this console.  The interpreter
// can end before the program it ran: Wine's cmd.exe ends on the Ctrl+C
// that its console raises from the terminal, while the viewer, which takes
// Ctrl+C as a key, goes on.  The console is the menu's again only once no
// launched program has it, or the two would share the keys.
bool console_shared_with(HANDLE job) {
    DWORD attached[most_sharers];
    DWORD count = GetConsoleProcessList(attached, most_sharers);
    if (count == 0) return false;  // no console
    if (count > most_sharers) count = most_sharers;
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[most_sharers - 1];
    } in_job{};
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &in_job, sizeof in_job, nullptr)) return false;
    DWORD listed = std::min(in_job.list.NumberOfProcessIdsInList, most_sharers);
    for (DWORD i = 0; i < listed; ++i)
        for (DWORD k = 0; k < count; ++k)
            if (in_job.list.ProcessIdList[i] == attached[k]) return true;
    return false;
}

}  // namespace

namespace win32 {

void launches_end(DWORD grace_ms) {
    HANDLE job = launches.job;
    if (job == nullptr) return;
    for (DWORD waited = 0; processes_in(job) > 0 && waited < grace_ms; waited += job_poll_ms) Sleep(job_poll_ms);
    if (processes_in(job) > 0) TerminateJobObject(job, ERROR_PROCESS_ABORTED);
}

}  // namespace win32

namespace machine {

DosDate dos_date() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, uint8_t(now.wMonth), uint8_t(now.wDay)};
}

const char* dos_environment() { return environment().block.data(); }

void dos_write_stdout(std::string_view text) {
    DWORD wrote;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &wrote, nullptr);
}

ExecResult dos_exec(const char* path, const uint8_t* command_tail) {
    std::vector<std::string> args = host::exec_arguments(path, command_tail);
    std::wstring program = wide_path(path);
    std::wstring command_line = L"\"" + program + L"\"";
    for (size_t i = 1; i < args.size(); ++i) command_line += L" " + from_cp437(args[i]);

    win32::console_hand_over();
    // The launched program finds the job in its environment, which is ours.
    std::wstring job = win32::printer_lend_job();
    wchar_t before[32];
    DWORD before_length = GetEnvironmentVariableW(L"KAVORN_PRINTER_HANDLE", before, 32);
    if (!job.empty()) SetEnvironmentVariableW(L"KAVORN_PRINTER_HANDLE", job.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that nothing it starts escapes it.
    bool ran = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                              nullptr, &startup, &process);
    DWORD error = GetLastError();
    if (ran) {
        if (HANDLE job = launch_job()) AssignProcessToJobObject(job, process.hProcess);
        ResumeThread(process.hThread);
    }
    if (!job.empty())
        SetEnvironmentVariableW(L"KAVORN_PRINTER_HANDLE", before_length > 0 && before_length < 32 ? before : nullptr);
    if (ran) {
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        if (HANDLE job = launches.job) while (console_shared_with(job)) Sleep(job_poll_ms);
    }
    win32::printer_job_returned();
    win32::console_take_back(ran);
    if (ran) return {true, 0};
    return host::failed_launch(win32::dos_error_from_win32(error));
}

}  // namespace machine
