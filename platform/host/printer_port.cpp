// The printer port of every real machine.  Printer 0 is the device that
// KAVORN_PRINTER names; printers 1 and 2 never exist, so every byte sent to
// them times out, as on a PC with nothing plugged in, and with nothing held
// for them their flush is ready.
//
// A job runs from its first byte to printer_end_job().  Its bytes wait here
// until printer_held_limit of them are held, until printer_flush() at the
// end of a print step, or until a launch or the job's end, so that what a
// program sends reaches the printer in the order it was sent, and each print
// step's failure is that step's.  A held byte answers ready; a write that
// fails answers for the byte that filled the buffer or for the flush, and
// after that every byte of the job meets the same failure.  A port with
// status lines has them read before each byte, as the PC's BIOS does: a
// byte they refuse is not held, and the next byte asks again.

#include <chrono>
#include <string>

#include "platform/host/printer_device.h"
#include "platform/host/printer_port.h"
#include "platform/machine.h"
#include "platform/print_job.h"

namespace {

constexpr uint8_t status_ready = machine::printer_not_busy | machine::printer_selected;

struct Port {
    bool open = false;          // a job has begun and not ended
    bool inherited = false;     // it is the starting program's job
    bool status_lines = false;  // read before each byte
    std::string held;           // answered ready, not yet written
    uint8_t failure = 0;        // what every further byte of the job meets
    bool something_failed = false;  // a byte refused, a job cut short: printer_finish's answer
};

// Built at first use: a program may print while its globals are still being
// made (a test's launched program does, from a static initialiser).
Port& the_port() {
    static Port port;
    return port;
}

int64_t machine_now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool machine_wait(int ms, bool (*until)(int)) { return until(ms); }

host::PrinterClock port_clock{machine_now_ms, machine_wait};

uint8_t refused(uint8_t status) {
    the_port().something_failed = true;
    return status;
}

// Ready, or the status of the failure.  Each write waits for the device to
// take bytes, for at most the deadline since it last took some.
uint8_t write_out(const char* bytes, size_t size) {
    int64_t deadline = port_clock.now_ms() + host::printer_deadline_ms;
    for (size_t done = 0; done < size;) {
        int64_t left = deadline - port_clock.now_ms();
        if (left <= 0) return machine::printer_timeout;
        if (!port_clock.wait(static_cast<int>(left), host::printer_device_writable)) continue;
        host::PrinterWritten written = host::printer_device_write(bytes + done, size - done);
        if (written.failure != 0) return written.failure;
        if (written.taken > 0) {
            done += written.taken;
            deadline = port_clock.now_ms() + host::printer_deadline_ms;
        }
    }
    return status_ready;
}

// The job's first failure stays; a device that took nothing for the whole
// deadline will take no more, and what feeds it is stopped.
uint8_t job_failed(uint8_t status) {
    the_port().failure = status;
    if (status == machine::printer_timeout) host::printer_device_stalled();
    return refused(status);
}

uint8_t write_held() {
    Port& port = the_port();
    if (port.failure != 0) return port.failure;
    if (port.held.empty()) return status_ready;
    uint8_t status = write_out(port.held.data(), port.held.size());
    port.held.clear();
    return status == status_ready ? status : job_failed(status);
}

uint8_t hold(const char* bytes, size_t size) {
    Port& port = the_port();
    if (port.failure != 0) return port.failure;
    port.held.append(bytes, size);
    return port.held.size() < host::printer_held_limit ? status_ready : write_held();
}

// 0, or the status of the failed open.
uint8_t open_job() {
    Port& port = the_port();
    host::PrinterOpened opened = host::printer_device_open();
    if (opened.failure != 0) return opened.failure;
    port.open = true;
    port.inherited = opened.inherited;
    port.status_lines = opened.status_lines;
    port.failure = 0;
    port.held.clear();
    return 0;
}

// Bounded: a command that never finishes must not hold up the end of the
// program, nor outlive it.
void wait_until_settled() {
    int64_t deadline = port_clock.now_ms() + host::printer_deadline_ms;
    for (;;) {
        int64_t left = deadline - port_clock.now_ms();
        if (port_clock.wait(static_cast<int>(left > 0 ? left : 0), host::printer_device_settled)) return;
        if (port_clock.now_ms() >= deadline) break;
    }
    host::printer_device_stop_unsettled();
}

}  // namespace

namespace host {

PrinterClock printer_machine_clock() { return {machine_now_ms, machine_wait}; }
void printer_use_clock(const PrinterClock& clock) { port_clock = clock; }
int64_t printer_now_ms() { return port_clock.now_ms(); }

uint8_t printer_write_held() { return the_port().open ? write_held() : status_ready; }

void printer_note_failure() { the_port().something_failed = true; }

uint8_t printer_pass_on(const char* bytes, size_t size) {
    return the_port().open ? hold(bytes, size) : machine::printer_io_error;
}

}  // namespace host

namespace machine {

uint8_t printer_send(int printer, uint8_t byte) {
    Port& port = the_port();
    if (printer != 0) return printer_timeout;
    if (!port.open)
        if (uint8_t failure = open_job()) return refused(failure);
    if (port.failure != 0) return port.failure;
    if (port.status_lines)
        if (uint8_t status = host::printer_device_status(); printer_failure(status) != 0) return refused(status);
    char c = static_cast<char>(byte);
    return hold(&c, 1);
}

uint8_t printer_flush(int printer) {
    if (printer != 0 || !the_port().open) return status_ready;
    return write_held();
}

void printer_end_job() {
    Port& port = the_port();
    if (!port.open) return;
    write_held();
    if (port.inherited) return;  // the starting program's job goes on after ours
    host::printer_device_close();
    port.open = false;
    port.held.clear();
}

bool printer_finish() {
    Port& port = the_port();
    if (port.open && port.inherited) {
        write_held();
        host::printer_device_let_go();
        port.open = false;
        port.held.clear();
    }
    printer_end_job();
    wait_until_settled();
    return !port.something_failed;
}

}  // namespace machine
