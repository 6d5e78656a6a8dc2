#!/usr/bin/env python3
"""Kavorn in a real browser: headless Chromium opens kavorn-web's page and a
user's whole path is walked in one browser session, keys typed through
xterm.js, rows read from the page's accessibility tree (what a screen reader
reads): the intro, Enter, the menu exact, 44 shows Texas, Esc back, 99 plays
the alarm, 52 gives a download that starts with the print-all header, 53 ends
the session with exit 0; then a second tab ends its session with the page's
Ctrl+Break button.  Between Enter and 44 the "Stations near you" panel
beside the terminal refuses a bad ZIP code, is asked for 78701, is refused
the browser's location and then, through an emulated geolocation the
browser is allowed to give, is asked for a second place:
its table and its chart must show what kavorn-find --csv gives, and the
menu must go on answering its keys.

Skips (exit 77) only where no browser can run: without Chromium, its driver
or Selenium (scripts/packages.sh installs them), or when Chromium cannot
start here."""

import argparse
import csv
import io
import json
import math
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WAIT = 15  # seconds: a guard against a hang, never a measure


def skip(why):
    print(f"SKIPPED: {why}")
    sys.exit(SKIPPED)


try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    skip("no Selenium for /usr/bin/python3 (Debian's python3-selenium)")


class Failure(Exception):
    pass


class Walk:
    def __init__(self, driver, expect, server_log):
        self.driver = driver
        self.expect = expect
        self.server_log = server_log

    def rows(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('.xterm-accessibility-tree > div'),"
            " row => row.textContent.replace(/\\u00a0/g, ' ').replace(/ +$/, ''))")

    def cursor(self):
        return tuple(self.driver.execute_script(
            "const b = window.kavorn.terminal.buffer.active; return [b.cursorY + 1, b.cursorX + 1]"))

    def page(self, expression):
        return self.driver.execute_script("return " + expression)

    def wait(self, done, what, seconds=WAIT):
        deadline = time.monotonic() + seconds
        while True:
            try:
                if done():
                    return
            except (IndexError, KeyError, TypeError):
                pass
            if time.monotonic() > deadline:
                shown = "\n".join(f"{n:2}|{row}" for n, row in enumerate(self.rows(), 1))
                status = self.page("document.getElementById('status').textContent")
                raise Failure(f"gave up waiting for {what}; the page shows:\n{shown}\nits status: {status}")
            time.sleep(0.02)

    def keys(self, *keys):
        self.driver.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea").send_keys(*keys)

    def at_screen(self, screen, cursor, what):
        self.wait(lambda: self.rows() == screen and self.cursor() == cursor, what)

    def menu(self, typed=""):
        screen = list(self.expect["menu"])
        screen[22] = (self.expect["menu_prompt"] + typed).rstrip()
        self.at_screen(screen, (23, self.expect["menu_prompt_column"] + len(typed)),
                       f"the menu, exact, with {typed!r} typed")

    # Its echo first, so that no key is typed ahead of the program.
    def choose(self, number):
        self.keys(number)
        self.menu(number)
        self.keys(Keys.ENTER)


def find_rows(find, stations, near):
    printed = subprocess.run([find, "--stations", stations, "--csv", "--near", near],
                             capture_output=True, text=True, timeout=WAIT, check=True)
    return list(csv.DictReader(io.StringIO(printed.stdout)))


def near_panel(w, find, stations, near, what):
    """The panel's answer, once drawn, against kavorn-find's rows for `near`."""
    w.wait(lambda: not w.page("window.kavorn.near.busy") and (w.page("window.kavorn.near.answer")
                                                              or w.page("window.kavorn.near.error")),
           f"the panel's answer for {what}")
    answer = w.page("window.kavorn.near.answer")
    if not answer:
        raise Failure(f"the panel says {w.page('window.kavorn.near.error')!r} for {what}")
    rows = find_rows(find, stations, near)
    calls = [row["call"] for row in rows]
    table = w.driver.execute_script(
        "return Array.from(document.querySelectorAll('#near-table tbody tr'),"
        " tr => Array.from(tr.cells, c => c.textContent))")
    if [r[0] for r in table] != calls or not calls:
        raise Failure(f"{what}: the table's call signs {[r[0] for r in table]}, kavorn-find's {calls}")
    for shown, row in zip(table, rows):
        expected = [row[name] or "\u2014" for name in ("call", "channel", "band", "km", "bearing", "magnetic_bearing",
                                                          "field_90_dbu", "margin_db")]
        if shown[:8] != expected:
            raise Failure(f"{what}: the table shows {shown} for kavorn-find's {row}")
        if not shown[8].startswith(row["reception"] + ": "):
            raise Failure(f"{what}: the reception of {row['call']} is shown as {shown[8]!r}, not {row['reception']}")
        if shown[9] != ("DA" if row["directional"] == "yes" else ""):
            raise Failure(f"{what}: {row['call']}'s directional mark is {shown[9]!r}")
    marks = w.driver.execute_script(
        "const chart = document.getElementById('near-chart');"
        "return {outer: +chart.dataset.outerKm, radius: +chart.dataset.radius,"
        " marks: Array.from(chart.querySelectorAll('g.station'),"
        " g => [g.dataset.call, +g.dataset.x, +g.dataset.y])}")
    if [m[0] for m in marks["marks"]] != calls:
        raise Failure(f"{what}: the chart marks {[m[0] for m in marks['marks']]}")
    for (call, x, y), row in zip(marks["marks"], rows):
        r = float(row["km"]) / marks["outer"] * marks["radius"]
        b = math.radians(float(row["bearing"] or 0))
        if abs(x - r * math.sin(b)) > 0.02 or abs(y + r * math.cos(b)) > 0.02 or float(row["km"]) > marks["outer"]:
            raise Failure(f"{what}: {call} is drawn at {x},{y}, not {row['km']} km at {row['bearing']} degrees")
    return answer


def start_server(server, stations, folder):
    log = open(os.path.join(folder, "server.log"), "w+")
    process = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--stations", stations],
                               stdout=subprocess.PIPE, stderr=log, text=True)
    ready, _, _ = select.select([process.stdout], [], [], WAIT)
    line = process.stdout.readline() if ready else ""
    found = re.search(r"open (http://127\.0\.0\.1:\d+/) in a browser", line)
    if not found:
        process.kill()
        log.seek(0)
        raise Failure(f"kavorn-web printed no address: {line!r}; its log: {log.read()}")
    return process, log, found.group(1)


def start_browser(folder, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-proxy-server",
                     "--window-size=1280,900", "--autoplay-policy=no-user-gesture-required",
                     f"--user-data-dir={os.path.join(folder, 'profile')}"]:
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    try:
        return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except WebDriverException as e:
        skip(f"Chromium cannot start here: {(e.msg or str(e)).splitlines()[0]}")


def walk(w, url, stations, downloads, find):
    w.driver.get(url)
    w.at_screen(w.expect["intro"], (24, w.expect["intro_prompt_column"]), "the intro waiting for Enter")
    w.keys(Keys.ENTER)
    w.menu()

    # The panel beside the terminal, by the names a screen reader gives its controls.
    zip_box = w.driver.find_element(By.ID, "near-zip")
    locate = w.driver.find_element(By.ID, "near-locate")
    if "ZIP code" not in zip_box.accessible_name or "Use my location" not in locate.accessible_name:
        raise Failure(f"the panel's controls are named {zip_box.accessible_name!r} and {locate.accessible_name!r}")
    zip_box.send_keys("1234", Keys.ENTER)
    w.wait(lambda: w.page("window.kavorn.near.error"), "the panel to refuse a four-digit ZIP code")
    zip_box.clear()
    zip_box.send_keys("00000", Keys.ENTER)
    w.wait(lambda: w.page("window.kavorn.near.error") == "The ZIP code 00000 has no place on record.",
           "the server's refusal shown in the panel")
    if w.page("document.getElementById('near-answer').hidden") is not True:
        raise Failure("the panel shows an answer beside the refusal")
    zip_box.clear()
    zip_box.send_keys("78701", Keys.ENTER)
    answer = near_panel(w, find, stations, "78701", "ZIP code 78701")
    if answer["place"]["zip"] != "78701":
        raise Failure(f"the answer is for {answer['place']}")
    # Refused first: the panel says so and shows no answer; then allowed.
    w.driver.execute_cdp_cmd("Browser.setPermission", {"origin": url.rstrip("/"), "setting": "denied",
                                                       "permission": {"name": "geolocation"}})
    locate.click()
    w.wait(lambda: w.page("window.kavorn.near.error") ==
           "The browser was not allowed to tell your location. Enter a ZIP code instead.",
           "the panel to say the location was not allowed")
    if w.page("document.getElementById('near-answer').hidden") is not True:
        raise Failure("the panel shows an answer beside the refused location")
    w.driver.execute_cdp_cmd("Browser.grantPermissions", {"origin": url.rstrip("/"), "permissions": ["geolocation"]})
    w.driver.execute_cdp_cmd("Emulation.setGeolocationOverride",
                             {"latitude": 40.7506, "longitude": -73.9972, "accuracy": 50})
    locate.click()
    w.wait(lambda: (w.page("window.kavorn.near.asked") or {}).get("lat") == "40.75060", "the emulated location")
    answer = near_panel(w, find, stations, "40.75060,-73.99720", "the emulated location")
    if answer["place"]["zip"] is not None:
        raise Failure(f"the located answer names a ZIP code: {answer['place']}")
    # The terminal beside the panel still takes its keys.
    w.menu()

    with open(os.path.join(stations, "tex-tv.txt"), encoding="ascii") as f:
        texas_title = f.readline().rstrip("\r\n")
    w.choose("44")
    w.wait(lambda: w.rows()[0] == texas_title, f"row 1 to be {texas_title!r}")
    w.keys(Keys.ESCAPE)
    w.menu()

    w.choose("99")
    w.wait(lambda: any("W R O N G !" in row for row in w.rows()), "the warning")
    w.wait(lambda: len(w.page("window.kavorn.tones")) == 6 and w.page("window.kavorn.tones")[5]["ms"],
           "the six tones of the alarm")
    tones = w.page("window.kavorn.tones")
    for k, (tone, hz) in enumerate(zip(tones, w.expect["alarm_hz"])):
        if abs(tone["hz"] - hz) > 1e-4 or abs(tone["ms"] - w.expect["alarm_ms"]) > 1e-4:
            raise Failure(f"tone {k}: {tone}, expected {hz} Hz for {w.expect['alarm_ms']} ms")
        if k and abs(tone["at"] - tones[k - 1]["at"] - w.expect["alarm_ms"]) > 1e-4:
            raise Failure(f"tone {k} does not follow the one before at once: {tones}")
    if w.page("window.kavorn.audio") != "running" or not all(t["played"] for t in tones):
        raise Failure(f"Web Audio did not play the alarm ({w.page('window.kavorn.audio')}): {tones}")
    w.menu()

    w.choose("52")
    w.wait(lambda: w.rows()[13] == w.expect["print_all_ready"], "the print-all screen")
    w.keys(Keys.ENTER)
    w.menu()
    w.wait(lambda: w.driver.find_elements(By.CSS_SELECTOR, "#jobs a.save"), "the print-out's download")
    w.driver.find_element(By.CSS_SELECTOR, "#jobs a.save").click()
    saved = os.path.join(downloads, "kavorn-printout-1.txt")
    w.wait(lambda: os.path.exists(saved), "the download to be saved")
    with open(saved, "rb") as f:
        printed = f.read().decode("utf-8")
    if not printed.startswith(w.expect["print_all_title"] + "\r\n"):
        raise Failure(f"the download starts {printed[:200]!r}")
    if printed.count("\f") != 51:
        raise Failure(f"the download has {printed.count(chr(12))} form feeds, not one after each of the 51 lists")

    w.choose("53")
    w.wait(lambda: w.page("window.kavorn.closed"), "the session to close", 20)
    ended, closed = w.page("window.kavorn.ended"), w.page("window.kavorn.closed")
    status = w.page("document.getElementById('status').textContent")
    if not ended or ended.get("exit") != 0 or closed["code"] != 1000 or "exit status 0" not in status:
        raise Failure(f"the end: {ended}, {closed}, the page says {status!r}")

    # A second tab: the page's own Ctrl+Break button ends its program.
    w.driver.switch_to.new_window("tab")
    w.driver.get(url)
    w.at_screen(w.expect["intro"], (24, w.expect["intro_prompt_column"]), "the second tab's intro")
    w.driver.find_element(By.ID, "break").click()
    w.wait(lambda: w.page("window.kavorn.closed"), "Ctrl+Break to end the second session")
    if w.page("window.kavorn.ended.exit") != 0:
        raise Failure(f"Ctrl+Break: {w.page('window.kavorn.ended')}")
    w.wait(lambda: "session 2 ended: Kavorn has ended (exit status 0)." in open(w.server_log.name).read(),
           "the server to see the second session end")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True)
    parser.add_argument("--stations", required=True)
    parser.add_argument("--expect", required=True, help="the program printing the expected texts")
    parser.add_argument("--find", required=True, help="kavorn-find, whose --csv the panel must agree with")
    args = parser.parse_args()
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            skip(f"no {program} (Debian's chromium and chromium-driver)")
    expect = json.loads(subprocess.run([args.expect], check=True, capture_output=True, text=True).stdout)

    folder = tempfile.mkdtemp(prefix="kavorn-browser-")
    downloads = os.path.join(folder, "downloads")
    os.mkdir(downloads)
    server = driver = None
    try:
        server, log, url = start_server(args.server, args.stations, folder)
        driver = start_browser(folder, downloads)
        walk(Walk(driver, expect, log), url, args.stations, downloads, args.find)
        print("browser walk: 1 passed, 0 failed")
        return 0
    except Failure as e:
        print(f"FAILED: {e}")
        if server:
            log.seek(0)
            print("kavorn-web's log:\n" + log.read())
        print("browser walk: 0 passed, 1 failed")
        return 1
    finally:
        if driver:
            driver.quit()
        if server:
            server.terminate()
            server.wait(10)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
