// console_probe RESULT GO PROGRAM [ARGS...]: runs PROGRAM in this console;
// once the file GO exists, raises Ctrl+Break for every process of the
// console, as the key would; writes into RESULT how it was raised, the
// program's exit code and the console's modes, code page and cursor before
// and after it.  A terminal cannot send Ctrl+Break, so the Windows stage's
// test uses this.  Where the console cannot raise the event (Wine 8 refuses
// it), the key itself goes into the console's input, as a console that
// passes it on as a key gives it.
#include <windows.h>

#include <cstdio>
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    SetConsoleCtrlHandler(keep_going, TRUE);
    Modes before = modes();
    std::wstring command;
    for (int i = 3; i < argc; ++i) command += (i > 3 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 3;
    for (int waited = 0; GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += 20) {
        if (waited > 60000) return 4;
        Sleep(20);
    }
    std::string raised = "event";
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
        raised = "key (the event was refused: error " + std::to_string(GetLastError()) + ")";
        INPUT_RECORD key{};
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent = {TRUE, 1, VK_CANCEL, 0x46, {0}, LEFT_CTRL_PRESSED | ENHANCED_KEY};
        HANDLE in = console(L"CONIN$");
        DWORD wrote = 0;
        WriteConsoleInputW(in, &key, 1, &wrote);
        CloseHandle(in);
    }
    DWORD code = 99;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) return 5;
    GetExitCodeProcess(process.hProcess, &code);
    std::string result = "exit " + std::to_string(code) + "\nbefore " + text(before) + "\nafter " + text(modes()) +
                         "\nraised as " + raised + "\n";
    FILE* f = _wfopen(argv[1], L"wb");
    if (f == nullptr) return 6;
    std::fwrite(result.data(), 1, result.size(), f);
    std::fclose(f);
    return 0;
}
