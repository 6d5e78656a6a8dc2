// The access token of --token-file: a line of text in a small file that
// only the server's user should be able to read.
#pragma once

#include <cstddef>
#include <string>

namespace web {

// A token file longer than this is refused: a token is a line, and a device
// such as /dev/zero must not be read for ever.
constexpr size_t token_file_limit = 4096;

// The file's text without its trailing blanks and line ends.  False with why
// when it cannot be read, is a folder, is longer than token_file_limit or
// holds no token; `warning` is set (and the token taken) when other users
// may read the file.
bool read_token_file(const std::string& path, std::string& token, std::string& warning, std::string& why);

}  // namespace web
