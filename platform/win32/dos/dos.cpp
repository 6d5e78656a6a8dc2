// DOS's services on Windows: date, the environment block, start-up messages,
// and load-and-execute as CreateProcessW.  The interpreter gets the command
// line "PATH" /C text, and the program's own environment.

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

int processes_in(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return 0;
    return int(info.ActiveProcesses);
}

}  // namespace

namespace win32 {

void launches_end(DWORD grace_ms) {
    HANDLE job = launches.job;
    if (job == nullptr) return;
    for (DWORD waited = 0; processes_in(job) > 0 && waited < grace_ms; waited += 20) Sleep(20);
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
    }
    win32::printer_job_returned();
    win32::console_take_back(ran);
    if (ran) return {true, 0};
    return host::failed_launch(win32::dos_error_from_win32(error));
}

}  // namespace machine
