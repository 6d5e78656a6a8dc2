// A print queue that keeps every job as a file: `fake_lp DIR` reads one job
// from standard input and, at its end, leaves it in DIR as job-1, job-2, ...
// (the lowest free number).  A job is written to a hidden file first and
// renamed when complete, so a test that sees job-N sees all of it.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fake_lp DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::string partial = dir + "/.job-" + std::to_string(getpid());
    int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        perror(partial.c_str());
        return 1;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(0, buf, sizeof buf)) > 0) {
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(fd, buf + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                perror(partial.c_str());
                return 1;
            }
            done += w;
        }
    }
    close(fd);
    // link() fails on an existing name, so two queues never take one number.
    for (int job = 1;; ++job) {
        std::string name = dir + "/job-" + std::to_string(job);
        if (link(partial.c_str(), name.c_str()) == 0) break;
        if (errno != EEXIST) {
            perror(name.c_str());
            return 1;
        }
    }
    unlink(partial.c_str());
    return 0;
}
