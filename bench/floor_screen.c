/* The first floor of the spine benchmark: a program that only writes the
   intro screen in one write and waits for Enter.  Built static. */
#include <string.h>
#include <unistd.h>

#include "floor_intro.h"

int main(void) {
    char out[4096];
    strcpy(out, floor_intro_start);
    for (unsigned i = 0; i < FLOOR_INTRO_ROWS; ++i) strcat(out, floor_intro_rows[i]);
    if (write(1, out, strlen(out)) < 0) return 1;
    char c;
    while (read(0, &c, 1) == 1 && c != '\r') {
    }
    return 0;
}
