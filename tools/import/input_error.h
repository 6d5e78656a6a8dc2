// A fault in the input file, tied to the line it was found on.
#pragma once

#include <string>

namespace import {

struct InputError {
    long line;  // 1-based line of the input file; 0 for the file as a whole
    std::string message;
};

}  // namespace import
