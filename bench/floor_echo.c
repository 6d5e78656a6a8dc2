/* The second floor of the spine benchmark: raw mode, and every byte read is
   written straight back. */
#include <termios.h>
#include <unistd.h>

int main(void) {
    struct termios before, raw;
    tcgetattr(0, &before);
    raw = before;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    if (write(1, "ready\x1b[?25h", 11) < 0) return 1;
    char c;
    while (read(0, &c, 1) == 1 && c != 'q')
        if (write(1, &c, 1) != 1) break;
    tcsetattr(0, TCSANOW, &before);
    return 0;
}
