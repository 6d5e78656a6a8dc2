// A failed start as DOS's error code: the one table for the menu's launches
// and the command interpreter's.

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/posix/dos/dos.h"

namespace {

bool folder_exists(const char* path) {
    std::string_view p(path);
    size_t slash = p.rfind('/');
    std::string folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(p.substr(0, slash));
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace posix {

uint16_t dos_error_from_errno(int error, const char* path) {
    switch (error) {
    case ENOENT:
        return folder_exists(path) ? 2 : 3;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case ENOMEM:
    case E2BIG:
        return 8;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOEXEC:
        return 11;
    case EIO:
        return dos_general_failure;
    default:
        return 1;
    }
}

}  // namespace posix
