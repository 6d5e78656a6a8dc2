#!/usr/bin/env python3
"""The system calls a key costs at the menu, beside the raw echo floor: each
program runs under strace -f in an 80 x 25 pseudo-terminal, is typed KEYS
digits (each erased again) and the calls between the first key's read and
the last one's are counted, per key and by name.  Run by hand:

    bench/key_syscalls.py [BUILD_DIR] [KEYS]      (default: build, 100)
"""
import collections
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build"))
keys = int(sys.argv[2]) if len(sys.argv) > 2 else 100
subprocess.run(["cmake", "--build", build, "--target", "kavorn", "floor_echo"], check=True,
               stdout=subprocess.DEVNULL)


def pump(fd, out, seconds):
    end = time.monotonic() + seconds
    while True:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            return
        try:
            data = os.read(fd, 65536)
        except OSError:
            return
        if not data:
            return
        out += data
        if b"\x1b[6n" in data:
            os.write(fd, b"\x1b[1;1R")


def until(fd, out, text):
    end = time.monotonic() + 10
    while text not in out:
        if time.monotonic() > end:
            sys.exit("no %r from the program" % text)
        pump(fd, out, 0.05)


def traced(program, directory, ready, before):
    """The calls of PROGRAM per typed key: a Counter of names, and the keys."""
    trace = tempfile.NamedTemporaryFile(suffix=".trace", delete=False).name
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8")
        os.environ.pop("COMSPEC", None)
        os.environ.pop("KAVORN_SOUND", None)
        os.execvp("strace", ["strace", "-f", "-o", trace, program])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out = bytearray()
    until(fd, out, ready)
    for key in before:
        os.write(fd, key)
        pump(fd, out, 0.3)
    for _ in range(keys):
        os.write(fd, b"5")
        pump(fd, out, 0.02)
        os.write(fd, b"\x7f")
        pump(fd, out, 0.02)
    pump(fd, out, 0.2)
    # The traced program, the first pid of the trace, is ended; strace then.
    with open(trace) as f:
        traced_pid = int(f.readline().split()[0])
    os.kill(traced_pid, signal.SIGTERM)
    pump(fd, out, 0.5)
    os.waitpid(pid, 0)
    with open(trace) as f:
        lines = f.read().splitlines()
    os.unlink(trace)
    reads = [i for i, line in enumerate(lines) if re.search(r'read\(0, "5"', line)]
    counted = collections.Counter()
    for line in lines[reads[0]:reads[-1]]:
        m = re.match(r"\d+\s+([a-z_0-9]+)\(", line)
        if m:
            counted[m.group(1)] += 1
    typed = 2 * (len(reads) - 1)  # each "5" and its erase, the last "5" not counted
    return counted, typed


def show(name, counted, typed):
    total = sum(counted.values())
    parts = ", ".join("%s %.2f" % (call, n / typed) for call, n in counted.most_common())
    print("%s: %.2f calls a key (%s)" % (name, total / typed, parts))


bin_dir = os.path.join(build, "bin")
show("kavorn at the menu", *traced(os.path.join(bin_dir, "kavorn"), os.path.join(top, "stations"),
                                    b"PRESS ENTER TO START", [b"\r"]))
show("raw echo floor", *traced(os.path.join(bin_dir, "floor_echo"), top, b"ready", []))
