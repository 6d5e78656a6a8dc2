/*
 * Opens the path once and does the checks, the bounded read and the permission test on that one
 * descriptor, so the mode tested belongs to the file that was read even if the path is replaced
 * meanwhile. A failure sets only why; token and warning change after the content checks pass.
 */
#include "web/server/token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace web {

bool read_token_file(const std::string& path, std::string& token, std::string& warning, std::string& why) {
    std::string named = "the token file " + path;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        // The message is built before close, which may overwrite errno.
        why = named + " cannot be read: " + strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        close(fd);
        why = named + " is a folder, not a file";
        return false;
    }
    // One byte past the limit tells a file that is too long.
    std::string text(token_file_limit + 1, '\0');
    size_t got = 0;
    // A pipe or terminal may hand over fewer bytes than asked, so reading goes on until end of
    // file or 4097 bytes.
    while (got < text.size()) {
        ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = named + " cannot be read: " + strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    close(fd);
    if (got > token_file_limit) {
        why = named + " holds more than " + std::to_string(token_file_limit) + " bytes; a token is one line";
        return false;
    }
    text.resize(got);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.empty()) {
        why = named + " is empty";
        return false;
    }
    warning.clear();
    // Mode 0640 warns, 0600 does not; pipes and devices are exempt.
    if (S_ISREG(info.st_mode) && (info.st_mode & (S_IRGRP | S_IROTH)))
        warning = named + " can be read by other users; chmod go-r " + path + " keeps the token yours";
    token = std::move(text);
    return true;
}

}  // namespace web
