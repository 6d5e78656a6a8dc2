// The printer ports.  Printer 0 is what KAVORN_PRINTER names: a print queue
// (a raw job through the spooler), else a file (appended to) or a port such
// as LPT1.  An empty setting means no printer; unset, the default printer
// if there is one.  With no printer every byte times out, as on a PC with
// nothing plugged in.  Printers 1 and 2 never exist.
//
// A job runs from its first byte to printer_end_job(): one print-out.  A
// program launched meanwhile prints into the same job: it inherits the
// writing end of a pipe (named to it in KAVORN_PRINTER_HANDLE) whose bytes a
// thread here passes into the job, so the menu's header and the lists its
// launched commands print come out as one job.

#include <windows.h>
#include <winspool.h>

#include <cstdlib>
#include <string>

#include "platform/host/trouble.h"
#include "platform/machine.h"
#include "platform/print_job.h"
#include "platform/win32/win32.h"

namespace {

constexpr uint8_t status_ready = machine::printer_not_busy | machine::printer_selected;
constexpr wchar_t handle_variable[] = L"KAVORN_PRINTER_HANDLE";
constexpr size_t held_limit = 4096;  // bytes held back and written at once
constexpr DWORD lent_wait_ms = 10000;

enum class Job { none, queue, file, inherited };

Job job = Job::none;
HANDLE queue = nullptr;   // the spooler's printer handle
HANDLE file = INVALID_HANDLE_VALUE;
std::wstring job_name;    // as the setting named it, for what is told
std::string held;         // bytes answered ready, not yet written
uint8_t job_failure;      // a write failed: the job takes no more bytes, and this is their status
bool something_failed;    // printer_finish's answer

// The pipe a launched program prints through, and the thread that empties it.
HANDLE lent_read = nullptr, lent_write = nullptr;
HANDLE forwarder = nullptr;

std::wstring variable(const wchar_t* name, bool& set) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    set = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), n));
    return value;
}

// The handle a starting program handed down, if it is one we can write.
HANDLE inherited_handle() {
    bool set = false;
    std::wstring text = variable(handle_variable, set);
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos || text.size() > 19) return nullptr;
    HANDLE h = reinterpret_cast<HANDLE>(uintptr_t(std::wcstoull(text.c_str(), nullptr, 10)));
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) && GetFileType(h) != FILE_TYPE_UNKNOWN ? h : nullptr;
}

// The printer the setting names, or empty for none.
std::wstring printer_setting() {
    bool set = false;
    std::wstring value = variable(L"KAVORN_PRINTER", set);
    if (set) return value;
    DWORD n = 0;
    GetDefaultPrinterW(nullptr, &n);
    if (n == 0) return {};
    std::wstring name(n, L'\0');
    if (!GetDefaultPrinterW(name.data(), &n)) return {};
    name.resize(n > 0 ? n - 1 : 0);
    return name;
}

void tell(const std::string& what, DWORD error) {
    host::keep_trouble(host::Trouble::printer,
                       "printing to " + win32::utf8(job_name) + ": " + what + ": " + win32::message_of(error));
}

// A paper-out or off-line queue says so before the job starts.
uint8_t queue_status(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0) return status_ready;
    std::string info(needed, '\0');
    if (!GetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info.data()), needed, &needed)) return status_ready;
    DWORD status = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Status;
    if (status & PRINTER_STATUS_PAPER_OUT) return machine::printer_out_of_paper;
    if (status & PRINTER_STATUS_OFFLINE) return machine::printer_timeout;
    if (status & PRINTER_STATUS_ERROR) return machine::printer_io_error;
    return status_ready;
}

uint8_t open_queue(const std::wstring& name, HANDLE printer) {
    if (uint8_t status = queue_status(printer); status != status_ready) {
        ClosePrinter(printer);
        return status;
    }
    wchar_t document[] = L"Kavorn", raw[] = L"RAW";
    DOC_INFO_1W doc{document, nullptr, raw};
    if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc)) == 0) {
        job_name = name;
        tell("the job was refused", GetLastError());
        ClosePrinter(printer);
        return machine::printer_io_error;
    }
    StartPagePrinter(printer);
    queue = printer;
    job = Job::queue;
    return 0;
}

// 0, or the status that the failed open gives the byte.  Nothing is kept
// from a failure: the next byte tries again.
uint8_t open_job() {
    job_failure = 0;
    if (HANDLE h = inherited_handle()) {
        file = h;
        job = Job::inherited;
        return 0;
    }
    std::wstring name = printer_setting();
    if (name.empty()) return machine::printer_timeout;
    job_name = name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE printer = nullptr;
    if (OpenPrinterW(name.data(), &printer, &defaults)) return open_queue(name, printer);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return machine::printer_io_error;
    if (GetFileType(h) == FILE_TYPE_DISK) SetFilePointer(h, 0, nullptr, FILE_END);
    file = h;
    job = Job::file;
    return 0;
}

uint8_t status_from_error(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? machine::printer_out_of_paper
                                                                        : machine::printer_io_error;
}

// 0, or the status of the failed write.
uint8_t write_out(const char* bytes, size_t size) {
    while (size > 0) {
        DWORD wrote = 0;
        bool ok = job == Job::queue ? WritePrinter(queue, const_cast<char*>(bytes), DWORD(size), &wrote)
                                    : WriteFile(file, bytes, DWORD(size), &wrote, nullptr);
        if (!ok || wrote == 0) {
            DWORD error = GetLastError();
            if (job == Job::queue) tell("the spooler took no more", error);
            return status_from_error(error);
        }
        bytes += wrote;
        size -= wrote;
    }
    return 0;
}

// What is held goes out; a failure is the job's from then on.
uint8_t write_held() {
    if (job_failure != 0 || held.empty()) return job_failure;
    job_failure = write_out(held.data(), held.size());
    held.clear();
    if (job_failure != 0) something_failed = true;
    return job_failure;
}

uint8_t refused(uint8_t status) {
    something_failed = true;
    return status;
}

// What a launched program prints, into the job, until every program that
// holds the pipe has let go of it.  A job that fails closes the pipe: the
// program's next byte fails too.
DWORD WINAPI forward_lent_job(void*) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(lent_read, buffer, sizeof buffer, &got, nullptr) && got > 0 && job_failure == 0) {
        held.append(buffer, got);
        if (held.size() >= held_limit) write_held();
    }
    write_held();
    return 0;
}

}  // namespace

namespace win32 {

std::wstring printer_lend_job() {
    if (job == Job::none) return {};
    write_held();  // what we printed comes before what the program prints
    if (job_failure != 0) return {};
    if (job == Job::inherited) return std::to_wstring(reinterpret_cast<uintptr_t>(file));
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!CreatePipe(&lent_read, &lent_write, &inheritable, 0)) return {};
    SetHandleInformation(lent_read, HANDLE_FLAG_INHERIT, 0);
    forwarder = CreateThread(nullptr, 0, forward_lent_job, nullptr, 0, nullptr);
    if (forwarder == nullptr) {
        CloseHandle(lent_read);
        CloseHandle(lent_write);
        lent_read = lent_write = nullptr;
        return {};
    }
    return std::to_wstring(reinterpret_cast<uintptr_t>(lent_write));
}

// A program left behind that still holds the pipe must not hold us: after a
// while its reading is cut off.
void printer_job_returned() {
    if (lent_write != nullptr) CloseHandle(lent_write);
    lent_write = nullptr;
    if (forwarder == nullptr) return;
    if (WaitForSingleObject(forwarder, lent_wait_ms) == WAIT_TIMEOUT) {
        CancelSynchronousIo(forwarder);
        WaitForSingleObject(forwarder, INFINITE);
    }
    CloseHandle(forwarder);
    forwarder = nullptr;
    CloseHandle(lent_read);
    lent_read = nullptr;
}

}  // namespace win32

namespace machine {

void printer_end_job() {
    write_held();
    switch (job) {
    case Job::none:
    case Job::inherited:  // the starting program's job goes on after us
        return;
    case Job::queue:
        EndPagePrinter(queue);
        if (!EndDocPrinter(queue)) {
            tell("the job did not complete", GetLastError());
            something_failed = true;
        }
        ClosePrinter(queue);
        queue = nullptr;
        break;
    case Job::file:
        CloseHandle(file);
        break;
    }
    job = Job::none;
    file = INVALID_HANDLE_VALUE;
}

bool printer_finish() {
    if (job == Job::inherited) {  // never closed here: it is not ours
        write_held();
        job = Job::none;
        file = INVALID_HANDLE_VALUE;
    }
    printer_end_job();
    return !something_failed;
}

// A spooler job is the spooler's once it is handed over: nothing of ours
// goes on printing after the program.
bool print_command_running() { return false; }

uint8_t printer_flush(int printer) {
    if (printer != 0) return printer_timeout;
    uint8_t failure = write_held();
    return failure != 0 ? failure : status_ready;
}

uint8_t printer_send(int printer, uint8_t byte) {
    if (printer != 0) return printer_timeout;
    if (job == Job::none)
        if (uint8_t failure = open_job()) return refused(failure);
    if (job_failure != 0) return job_failure;
    held.push_back(char(byte));
    uint8_t failure = held.size() < held_limit ? 0 : write_held();
    return failure != 0 ? failure : status_ready;
}

}  // namespace machine
