// console_probe RESULT GO EVENT PROGRAM [ARGS...]: runs PROGRAM in this
// console; once the file GO exists, raises EVENT for every process of the
// console; writes into RESULT the program's exit code, how the event was
// raised, and what it left.  A terminal can raise neither event, so the
// Windows stage's tests use this.
//
// EVENT "break": Ctrl+Break, as the key would raise it; RESULT also has the
// console's modes, code page and cursor before and after.  Where the
// console cannot raise the event (Wine 8 refuses it), the key itself goes
// into the console's input, as a console that passes it on as a key gives
// it.
//
// EVENT "close", "logoff" or "shutdown": the console window's closing, the
// user's logoff, the system's shutdown.  As the console does, a thread at
// the system's control routine in each process of the console, given
// CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT or CTRL_SHUTDOWN_EVENT; a process that
// has not ended when the time Windows allows is over is ended, as Windows
// ends it, and counted in RESULT's "left".
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Modes {
    DWORD input = 0, output = 0;
    UINT code_page = 0;
    CONSOLE_CURSOR_INFO cursor{};
};

HANDLE console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

Modes modes() {
    Modes m;
    HANDLE in = console(L"CONIN$"), out = console(L"CONOUT$");
    GetConsoleMode(in, &m.input);
    GetConsoleMode(out, &m.output);
    GetConsoleCursorInfo(out, &m.cursor);
    m.code_page = GetConsoleOutputCP();
    CloseHandle(in);
    CloseHandle(out);
    return m;
}

std::string text(const Modes& m) {
    char line[128];
    std::snprintf(line, sizeof line, "input %lx output %lx code page %u cursor %lu %d", m.input, m.output,
                  m.code_page, m.cursor.dwSize, int(m.cursor.bVisible));
    return line;
}

BOOL WINAPI keep_going(DWORD event) { return event == CTRL_BREAK_EVENT || event == CTRL_C_EVENT; }

constexpr DWORD end_allowed_ms = 5000;  // what Windows gives a process after the event
constexpr UINT ended_by_us = 0xC105ED;

std::string raise_break() {
    if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) return "event";
    std::string raised = "key (the event was refused: error " + std::to_string(GetLastError()) + ")";
    INPUT_RECORD key{};
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent = {TRUE, 1, VK_CANCEL, 0x46, {0}, LEFT_CTRL_PRESSED | ENHANCED_KEY};
    HANDLE in = console(L"CONIN$");
    DWORD wrote = 0;
    WriteConsoleInputW(in, &key, 1, &wrote);
    CloseHandle(in);
    return raised;
}

struct Ending {
    const wchar_t* name;
    DWORD event;
};
constexpr Ending endings[] = {
    {L"close", CTRL_CLOSE_EVENT}, {L"logoff", CTRL_LOGOFF_EVENT}, {L"shutdown", CTRL_SHUTDOWN_EVENT}};

const Ending* ending_named(const std::wstring& name) {
    for (const Ending& e : endings)
        if (name == e.name) return &e;
    return nullptr;
}

// Every other process of the console gets the event; how many of them
// were still running when the time was over.
std::string raise_ending(const Ending& ending) {
    auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (routine == nullptr) return "nothing (no control routine)\nleft ?";
    DWORD ids[64];
    DWORD count = GetConsoleProcessList(ids, 64);
    HANDLE processes[64];
    DWORD opened = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (ids[i] == GetCurrentProcessId()) continue;
        HANDLE p = OpenProcess(PROCESS_ALL_ACCESS, FALSE, ids[i]);
        if (p == nullptr) continue;
        processes[opened++] = p;
        HANDLE thread = CreateRemoteThread(p, nullptr, 0, routine, reinterpret_cast<void*>(uintptr_t(ending.event)), 0, nullptr);
        if (thread != nullptr) CloseHandle(thread);
    }
    DWORD start = GetTickCount(), left = 0;
    for (DWORD i = 0; i < opened; ++i) {
        DWORD spent = GetTickCount() - start;
        if (WaitForSingleObject(processes[i], spent < end_allowed_ms ? end_allowed_ms - spent : 0) != WAIT_OBJECT_0) {
            TerminateProcess(processes[i], ended_by_us);
            ++left;
        }
        CloseHandle(processes[i]);
    }
    std::string name(ending.name, ending.name + wcslen(ending.name));
    return name + " to " + std::to_string(opened) + " processes\nleft " + std::to_string(left);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    std::wstring event = argv[3];
    const Ending* ending = ending_named(event);
    if (event != L"break" && ending == nullptr) return 2;
    SetConsoleCtrlHandler(keep_going, TRUE);
    Modes before = modes();
    std::wstring command;
    for (int i = 4; i < argc; ++i) command += (i > 4 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 3;
    for (int waited = 0; GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += 20) {
        if (waited > 60000) return 4;
        Sleep(20);
    }
    std::string raised = ending == nullptr ? raise_break() : raise_ending(*ending);
    DWORD code = 99;
    if (WaitForSingleObject(process.hProcess, ending != nullptr ? 0 : 60000) != WAIT_OBJECT_0) return 5;
    GetExitCodeProcess(process.hProcess, &code);
    std::string result = "exit " + std::to_string(code) + "\nbefore " + text(before) + "\nafter " + text(modes()) +
                         "\nraised as " + raised + "\n";
    FILE* f = _wfopen(argv[1], L"wb");
    if (f == nullptr) return 6;
    std::fwrite(result.data(), 1, result.size(), f);
    std::fclose(f);
    return 0;
}
