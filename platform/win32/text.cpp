// Text between the C library's UTF-8 strings and Windows's UTF-16.
#include <string>

#include "platform/win32/win32.h"

namespace win32 {

// Sizes and converts text by calling the Windows converter twice, first with no buffer to learn
// the length, then into a string of exactly that size, so no terminating null is counted.
// message_of asks the system for an error's text and sends it through utf8.
std::wstring wide(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string message_of(DWORD error) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n > 0 ? std::wstring(text, n) : L"error " + std::to_wstring(error);
    // FormatMessageW allocated this buffer, so it is freed once words holds its own copy; after a
    // failure the pointer is still null, which LocalFree accepts.
    LocalFree(text);
    // System messages end in punctuation and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' ||
                              words.back() == L'.'))
        words.pop_back();
    return utf8(words);
}

}  // namespace win32
