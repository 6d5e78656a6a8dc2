/*
 * Turns the Windows error of a failed CreateProcessW into a DOS code by a linear search of a fixed
 * table; dos_exec hands the result to host::failed_launch.
 */
#include "platform/win32/dos/dos_errors.h"

#include "platform/dos_errors.h"

namespace {

struct Reason {
    DWORD win32;
    uint16_t dos;
};

// No Windows code stands here twice, so the order of the rows is free; the search stops at the
// first match, and a second row for the same code would never be reached.
constexpr Reason reasons[] = {
    {ERROR_FILE_NOT_FOUND, dos::file_not_found},
    {ERROR_PATH_NOT_FOUND, dos::path_not_found},
    {ERROR_INVALID_NAME, dos::path_not_found},  // an empty or malformed path
    {ERROR_DIRECTORY, dos::path_not_found},
    {ERROR_BAD_NETPATH, dos::path_not_found},
    {ERROR_INVALID_DRIVE, dos::invalid_drive},
    {ERROR_ACCESS_DENIED, dos::access_denied},
    {ERROR_SHARING_VIOLATION, dos::access_denied},
    {ERROR_NOT_ENOUGH_MEMORY, dos::insufficient_memory},
    {ERROR_OUTOFMEMORY, dos::insufficient_memory},
    {ERROR_COMMITMENT_LIMIT, dos::insufficient_memory},
    {ERROR_TOO_MANY_OPEN_FILES, dos::too_many_open_files},
    {ERROR_BAD_EXE_FORMAT, dos::invalid_format},
    {ERROR_EXE_MACHINE_TYPE_MISMATCH, dos::invalid_format},
    {ERROR_BAD_ENVIRONMENT, dos::invalid_environment},
    {ERROR_ENVVAR_NOT_FOUND, dos::invalid_environment},
    {ERROR_GEN_FAILURE, dos::general_failure},
    {ERROR_IO_DEVICE, dos::general_failure},
    {ERROR_NOT_READY, dos::general_failure},
};

}  // namespace

namespace win32 {

uint16_t dos_error_from_win32(DWORD error) {
    for (const Reason& r : reasons)
        if (r.win32 == error) return r.dos;
    // A code without a row, ERROR_SUCCESS included, ends here.
    return dos::invalid_function;
}

}  // namespace win32
