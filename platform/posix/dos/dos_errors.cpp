// A failed start as DOS's error code: the one table for the menu's launches
// and the command interpreter's.

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/posix/dos/dos.h"

namespace {

// Looks at everything before the last slash, so "/a/b/prog" asks about "/a/b". Any failure of stat
// counts as no folder.
bool folder_exists(const char* path) {
    std::string_view p(path);
    size_t slash = p.rfind('/');
    // A bare name belongs to the current folder; "/prog" needs the root spelled out, since cutting
    // at slash 0 would leave an empty path.
    std::string folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(p.substr(0, slash));
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace posix {

uint16_t dos_error_from_errno(int error, const char* path) {
    switch (error) {
    case ENOENT:
        // ENOENT alone does not tell a missing file from a missing folder, so the disk is asked,
        // after the failure.
        return folder_exists(path) ? dos::file_not_found : dos::path_not_found;
    case ENOTDIR:
        return dos::path_not_found;
    case EACCES:
    case EPERM:
        return dos::access_denied;
    case ENOMEM:
    case E2BIG:
        return dos::insufficient_memory;
    case EMFILE:
    case ENFILE:
        return dos::too_many_open_files;
    case ENOEXEC:
        return dos::invalid_format;
    case EIO:
        return dos::general_failure;
    default:
        // dos_exec takes code 0 for a launch that worked, so an errno without a case, such as
        // ELOOP, must still yield an error.
        return dos::invalid_function;
    }
}

}  // namespace posix
