#!/usr/bin/env python3
"""The viewer on the largest list (Texas): time from start to the first page
drawn, and the terminal bytes each PgDn costs; then the first page of a list
of 100,000 rows (Texas's rows over and over) beside less's first page of the
same file, which should not grow with the list.  Run by hand:

    bench/view_paging.py [BUILD_DIR] [RUNS]

Imports the FCC's list from data/ into a
temporary folder, then runs kavorn-view in a pseudo-terminal of 80 x 25 that
answers its cursor-position question as a terminal would.
"""
import fcntl
import glob
import os
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 10
LIST = glob.glob(os.path.join(ROOT, "data", "fcc-tv-stations-*.csv"))[0]
PGDN = b"\x1b[6~"


def start(view, folder, list_name="tex-tv.txt"):
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8",
                   "KAVORN_SOUND": "off", "KAVORN_PRINTER": ""}
            os.execve(view, [view, list_name], env)
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_until(fd, done, timeout=10.0):
    """Bytes read until done(bytes) holds; answers DSR on the way."""
    seen = b""
    deadline = time.monotonic() + timeout
    while not done(seen):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError()
        if select.select([fd], [], [], left)[0]:
            chunk = os.read(fd, 65536)
            if b"\x1b[6n" in chunk:
                os.write(fd, b"\x1b[1;1R")
            seen += chunk
    return seen


def read_quiet(fd, quiet=0.2):
    """Bytes read until the program has been silent for `quiet` seconds.

    The renderer sends only the cells that changed, so a page has no text of
    its own to wait for."""
    seen = b""
    while select.select([fd], [], [], quiet)[0]:
        seen += os.read(fd, 65536)
    return seen


def one_run(view, folder):
    t0 = time.monotonic()
    pid, fd = start(view, folder)
    first = read_until(fd, lambda b: re.search(rb"rows 1-21 of \d+", b))
    t_first = time.monotonic() - t0
    costs = []
    while True:  # until a PgDn draws nothing: the last page is shown
        os.write(fd, PGDN)
        out = read_quiet(fd)
        if not out:
            break
        costs.append(len(out))
    os.write(fd, b"q")
    os.waitpid(pid, 0)
    os.close(fd)
    return t_first, len(first), costs


LONG_ROWS = 100000


def write_long_list(folder):
    """Texas's top, its rows repeated to LONG_ROWS, its bottom."""
    lines = open(os.path.join(folder, "tex-tv.txt"), "rb").read().split(b"\r\n")
    rulers = [i for i, line in enumerate(lines) if line.startswith(b"-----")]
    top, rows, bottom = lines[:rulers[0] + 1], lines[rulers[0] + 1:rulers[-1]], lines[rulers[-1]:]
    body = (rows * (LONG_ROWS // len(rows) + 1))[:LONG_ROWS]
    path = os.path.join(folder, "long.txt")
    with open(path, "wb") as out:
        out.write(b"\r\n".join(top + body + bottom))
    return os.path.getsize(path)


def first_page_ms(program, folder, done):
    """Start to the first page drawn, as done(bytes) tells it; then q."""
    t0 = time.monotonic()
    pid, fd = start(program, folder, "long.txt")
    read_until(fd, done)
    t = time.monotonic() - t0
    os.write(fd, b"q")
    try:
        read_quiet(fd, 0.05)
    except OSError:  # the program has ended: its terminal is gone
        pass
    os.waitpid(pid, 0)
    os.close(fd)
    return t * 1000


def long_list(view, folder):
    size = write_long_list(folder)
    less = shutil.which("less")
    # The viewer's status line comes after the rows; less's prompt (the
    # file's name) after its rows.
    ours = [first_page_ms(view, folder, lambda b: re.search(rb"rows 1-21", b)) for _ in range(RUNS)]
    print("%d rows, %d bytes: kavorn-view to first page: median %.1f ms, min %.1f ms"
          % (LONG_ROWS, size, statistics.median(ours), min(ours)))
    if less:
        theirs = [first_page_ms(less, folder, lambda b: b"long.txt" in b) for _ in range(RUNS)]
        print("%d rows: less to first page: median %.1f ms, min %.1f ms (kavorn-view %.2f x)"
              % (LONG_ROWS, statistics.median(theirs), min(theirs),
                 statistics.median(ours) / statistics.median(theirs)))


def main():
    view = os.path.join(BUILD, "bin", "kavorn-view")
    importer = os.path.join(BUILD, "bin", "kavorn-import")
    for p in (view, importer, LIST):
        if not os.path.exists(p):
            sys.exit("missing " + p)
    folder = tempfile.mkdtemp()
    try:
        subprocess.run([importer, "-o", folder, LIST], check=True, stdout=subprocess.DEVNULL)
        rows = sum(1 for _ in open(os.path.join(folder, "tex-tv.txt"), "rb")) - 5
        firsts, first_bytes, pages = [], [], []
        for _ in range(RUNS):
            t, b, costs = one_run(view, folder)
            firsts.append(t * 1000)
            first_bytes.append(b)
            pages.extend(costs)
        print("Texas: %d rows; %d runs" % (rows, RUNS))
        print("start to first page drawn: median %.1f ms, min %.1f ms, %d bytes"
              % (statistics.median(firsts), min(firsts), statistics.median(first_bytes)))
        if pages:
            print("per PgDn: median %d bytes, max %d bytes (%d pages)"
                  % (statistics.median(pages), max(pages), len(pages)))
        long_list(view, folder)
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
