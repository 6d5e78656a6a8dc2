/* The first floor of the spine benchmark: a program that only writes the
   intro screen (the same text at the same places) in one write, shows the
   cursor where the prompt leaves it, and waits.  Built static. */
#include <unistd.h>
#include <string.h>

static const char *const rows[] = {
    "\x1b[6;9HThis program was written by Tavo Kesk for Morva Systems, Inc.",
    "\x1b[7;9HIt is released for general use.  Any problems should be reported",
    "\x1b[8;9Hby contacting Tavo Kesk C/O:",
    "\x1b[10;35HR/K VANT   BBS",
    "\x1b[11;35H(555) 555-0142",
    "\x1b[12;35H300/9600 - 8N1",
    "\x1b[13;34HFairbanks, Alaska",
    "\x1b[15;9HThis Television Station Database is for general information.  It",
    "\x1b[16;9His written in state files.  The files can be updated as stations",
    "\x1b[17;9Hchange by editing the proper state file.",
    "\x1b[19;9HYou can print a page while you view the page by using the  [ P ]",
    "\x1b[20;9Hkey to print the screen or enter [ 52 ] at the Main Menu to print",
    "\x1b[21;9Hall the states in order.  Please be aware that the entire list is",
    "\x1b[22;9H32 pages long.",
    "\x1b[24;33HPRESS ENTER TO START \x1b[?25h",
};

int main(void) {
    char out[4096] = "\x1b[?25l\x1b[H\x1b[2J";
    for (unsigned i = 0; i < sizeof rows / sizeof rows[0]; ++i) strcat(out, rows[i]);
    if (write(1, out, strlen(out)) < 0) return 1;
    char c;
    while (read(0, &c, 1) == 1 && c != '\r') {
    }
    return 0;
}
