/* The intro screen as the floors write it: the same text at the same places
   as the menu's, the cursor hidden first and shown where the prompt leaves
   it.  C and C++ alike. */
#ifndef KAVORN_BENCH_FLOOR_INTRO_H
#define KAVORN_BENCH_FLOOR_INTRO_H

static const char floor_intro_start[] = "\x1b[?25l\x1b[H\x1b[2J";
static const char *const floor_intro_rows[] = {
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
#define FLOOR_INTRO_ROWS (sizeof floor_intro_rows / sizeof floor_intro_rows[0])

#endif
