// The Windows machine's printer device.  Printer 0 is what KAVORN_PRINTER
// names: a print queue (a raw job through the spooler), else a file
// (appended to) or a port such as LPT1.  An empty setting means no printer;
// unset, the default printer if there is one.  The port's rules (the job's
// life, the bytes held back, the deadline) are platform/host/printer_port.cpp's;
// here are only the system calls.
//
// A job is one print-out.  A program launched meanwhile prints into the same
// job: it inherits the writing end of a pipe (named to it in
// KAVORN_PRINTER_HANDLE) whose bytes a thread here passes into the job, so
// the menu's header and the lists its launched commands print come out as
// one job.

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/host/printer_device.h"
#include "platform/host/printer_port.h"
#include "platform/host/trouble.h"
#include "platform/machine.h"
#include "platform/print_job.h"
#include "platform/win32/win32.h"

namespace {

constexpr uint8_t status_ready = machine::printer_not_busy | machine::printer_selected;
constexpr wchar_t handle_variable[] = L"KAVORN_PRINTER_HANDLE";

enum class Job { none, queue, file, inherited };

// The job open now and what it writes to.  Plain values only, so that they
// are set before any code runs.
struct Device {
    Job job = Job::none;
    HANDLE queue = nullptr;  // the spooler's printer handle
    HANDLE file = INVALID_HANDLE_VALUE;
} device;

// The pipe a launched program prints through, and the thread that empties it.
struct Lent {
    HANDLE read = nullptr, write = nullptr;
    HANDLE forwarder = nullptr;
} lent;

// As the setting named it, for what is told.
std::wstring& job_name() {
    static std::wstring name;
    return name;
}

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
                       "printing to " + win32::utf8(job_name()) + ": " + what + ": " + win32::message_of(error));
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
        job_name() = name;
        tell("the job was refused", GetLastError());
        ClosePrinter(printer);
        return machine::printer_io_error;
    }
    StartPagePrinter(printer);
    device.queue = printer;
    device.job = Job::queue;
    return 0;
}

// 0, or the status that the failed open gives the byte.
uint8_t open_job() {
    if (HANDLE h = inherited_handle()) {
        device.file = h;
        device.job = Job::inherited;
        return 0;
    }
    std::wstring name = printer_setting();
    if (name.empty()) return machine::printer_timeout;
    job_name() = name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE printer = nullptr;
    if (OpenPrinterW(name.data(), &printer, &defaults)) return open_queue(name, printer);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return machine::printer_io_error;
    if (GetFileType(h) == FILE_TYPE_DISK) SetFilePointer(h, 0, nullptr, FILE_END);
    device.file = h;
    device.job = Job::file;
    return 0;
}

uint8_t status_from_error(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? machine::printer_out_of_paper
                                                                        : machine::printer_io_error;
}

// What a launched program prints, into the job, until every program that
// holds the pipe has let go of it.  A job that fails closes the pipe: the
// program's next byte fails too.
DWORD WINAPI forward_lent_job(void*) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(lent.read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (machine::printer_failure(host::printer_pass_on(buffer, got)) != 0) break;
    host::printer_write_held();
    return 0;
}

}  // namespace

namespace win32 {

std::wstring printer_lend_job() {
    if (device.job == Job::none) return {};
    // What we printed comes before what the program prints.
    if (machine::printer_failure(host::printer_write_held()) != 0) return {};
    if (device.job == Job::inherited) return std::to_wstring(reinterpret_cast<uintptr_t>(device.file));
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!CreatePipe(&lent.read, &lent.write, &inheritable, 0)) return {};
    SetHandleInformation(lent.read, HANDLE_FLAG_INHERIT, 0);
    lent.forwarder = CreateThread(nullptr, 0, forward_lent_job, nullptr, 0, nullptr);
    if (lent.forwarder == nullptr) {
        CloseHandle(lent.read);
        CloseHandle(lent.write);
        lent.read = lent.write = nullptr;
        return {};
    }
    return std::to_wstring(reinterpret_cast<uintptr_t>(lent.write));
}

// A program left behind that still holds the pipe must not hold us: after a
// while its reading is cut off.
void printer_job_returned() {
    if (lent.write != nullptr) CloseHandle(lent.write);
    lent.write = nullptr;
    if (lent.forwarder == nullptr) return;
    if (WaitForSingleObject(lent.forwarder, DWORD(host::printer_deadline_ms)) == WAIT_TIMEOUT) {
        CancelSynchronousIo(lent.forwarder);
        WaitForSingleObject(lent.forwarder, INFINITE);
    }
    CloseHandle(lent.forwarder);
    lent.forwarder = nullptr;
    CloseHandle(lent.read);
    lent.read = nullptr;
}

}  // namespace win32

namespace host {

PrinterOpened printer_device_open() {
    uint8_t failure = open_job();
    return {failure, failure == 0 && device.job == Job::inherited, false};
}

uint8_t printer_device_status() { return status_ready; }

// The spooler and files take a write as it comes; a port has its own
// time-out, which fails the write.
bool printer_device_writable(int) { return true; }

PrinterWritten printer_device_write(const char* bytes, size_t size) {
    DWORD wrote = 0;
    DWORD n = DWORD(std::min(size, printer_held_limit));
    bool ok = device.job == Job::queue ? WritePrinter(device.queue, const_cast<char*>(bytes), n, &wrote)
                                       : WriteFile(device.file, bytes, n, &wrote, nullptr);
    if (ok && wrote > 0) return {wrote, 0};
    DWORD error = GetLastError();
    if (device.job == Job::queue) tell("the spooler took no more", error);
    return {0, status_from_error(error)};
}

// Nothing of ours feeds a Windows printer but this program.
void printer_device_stalled() {}

void printer_device_close() {
    switch (device.job) {
    case Job::none:
    case Job::inherited: break;
    case Job::queue:
        EndPagePrinter(device.queue);
        if (!EndDocPrinter(device.queue)) {
            tell("the job did not complete", GetLastError());
            host::printer_note_failure();
        }
        ClosePrinter(device.queue);
        device.queue = nullptr;
        break;
    case Job::file: CloseHandle(device.file); break;
    }
    device.job = Job::none;
    device.file = INVALID_HANDLE_VALUE;
}

void printer_device_let_go() {  // never closed here: it is not ours
    device.job = Job::none;
    device.file = INVALID_HANDLE_VALUE;
}

// A spooler job is the spooler's once it is handed over: nothing of ours
// goes on printing after the program.
bool printer_device_settled(int) { return true; }
void printer_device_stop_unsettled() {}

}  // namespace host

namespace machine {

bool print_command_running() { return false; }

}  // namespace machine
