// The C++ floor: the same screen from a C++ program that uses the C++
// library (a std::string) and is linked as the programs are, the library
// shared by default and linked in with KAVORN_STATIC.
#include <unistd.h>

#include <string>

#include "floor_intro.h"

int main() {
    std::string out = floor_intro_start;
    for (const char* row : floor_intro_rows) out += row;
    if (write(1, out.data(), out.size()) < 0) return 1;
    char c;
    while (read(0, &c, 1) == 1 && c != '\r') {
    }
    return 0;
}
