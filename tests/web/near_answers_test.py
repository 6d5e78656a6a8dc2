#!/usr/bin/env python3
"""GET /near gives what kavorn-find --csv gives for the same question, row
for row: every station in the same order, each cell under its column's
name, a number as a JSON number of the same value, an empty cell as null,
text as the same text."""

import argparse
import csv
import io
import json
import re
import select
import subprocess
import sys
import urllib.parse
import urllib.request

WAIT = 15  # seconds: a guard against a hang, never a measure

# The question as the page asks it, and as kavorn-find's arguments.
QUESTIONS = [
    ({"zip": "78701", "date": "2027-01-01"}, ["--near", "78701", "--date", "2027-01-01"]),
    ({"zip": "78701", "within": "120", "date": "2027-06-30"},
     ["--near", "78701", "--within", "120", "--date", "2027-06-30"]),
    ({"lat": "40.75", "lon": "-73.99", "within": "60.5", "date": "2026-03-01"},
     ["--near", "40.75,-73.99", "--within", "60.5", "--date", "2026-03-01"]),
    ({"lat": "64.84", "lon": "-147.72", "date": "2027-01-01"}, ["--near", "64.84,-147.72", "--date", "2027-01-01"]),
]


def fail(words):
    print(f"FAILED: {words}")
    sys.exit(1)


DECIMAL = re.compile(r"-?[0-9]+(\.[0-9]+)?")


# A figure must come as a number, words as the same words.
def same_cell(text, value):
    if text == "":
        return value is None
    if DECIMAL.fullmatch(text):
        return isinstance(value, (int, float)) and not isinstance(value, bool) and float(text) == value
    return text == value


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True)
    parser.add_argument("--find", required=True)
    parser.add_argument("--stations", required=True)
    args = parser.parse_args()
    server = subprocess.Popen([args.server, "--listen", "127.0.0.1:0", "--stations", args.stations],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        ready, _, _ = select.select([server.stdout], [], [], WAIT)
        found = re.search(r"open (http://127\.0\.0\.1:\d+/)", server.stdout.readline() if ready else "")
        if not found:
            fail("kavorn-web printed no address")
        compared = 0
        for question, arguments in QUESTIONS:
            with urllib.request.urlopen(found.group(1) + "near?" + urllib.parse.urlencode(question),
                                        timeout=WAIT) as reply:
                answer = json.load(reply)
            printed = subprocess.run([args.find, "--stations", args.stations, "--csv", *arguments],
                                     capture_output=True, text=True, timeout=WAIT)
            if printed.returncode not in (0, 1):
                fail(f"kavorn-find {' '.join(arguments)}: exit {printed.returncode}: {printed.stderr}")
            rows = list(csv.DictReader(io.StringIO(printed.stdout)))
            stations = answer["stations"]
            if len(rows) != len(stations) or not rows:
                fail(f"{question}: {len(stations)} stations in the answer, {len(rows)} rows from kavorn-find")
            if answer["date"] != question["date"]:
                fail(f"{question}: the answer is for {answer['date']}")
            for n, (row, station) in enumerate(zip(rows, stations), 1):
                if list(station) != list(row):
                    fail(f"{question}, row {n}: keys {list(station)}, columns {list(row)}")
                for name, text in row.items():
                    if not same_cell(text, station[name]):
                        fail(f"{question}, row {n}, {name}: {station[name]!r} for kavorn-find's {text!r}")
                compared += 1
        print(f"near answers: {compared} rows of {len(QUESTIONS)} questions as kavorn-find gives them")
        return 0
    finally:
        server.terminate()
        server.wait(10)


if __name__ == "__main__":
    sys.exit(main())
