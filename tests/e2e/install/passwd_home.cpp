// Preloaded into a program started without HOME: the password database's
// entry for the user then has the home PASSWD_HOME names, so that a test
// sees where the program looks without touching the real user's home.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

extern "C" passwd* getpwuid(uid_t uid) {
    static char name[] = "kavorn-test", shell[] = "/bin/sh", none[] = "";
    static passwd entry;
    entry = {name, none, uid, getgid(), none, std::getenv("PASSWD_HOME"), shell};
    return &entry;
}
