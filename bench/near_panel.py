#!/usr/bin/python3
"""The "Stations near you" panel: from the page's request to its answer
drawn (table and chart on the screen, in headless Chromium), beside the
server's own time for the same GET /near; then kavorn-web's memory before
any lookup, and its peak and resident size after them, with the data files
read.  Run by hand:

    bench/near_panel.py [BUILD_DIR]      (default: build)
"""

import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

ROUNDS = 10
QUESTIONS = ["78701", "10001", "99501", "33101"]  # Austin, New York, Anchorage, Miami


def memory_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f)
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build"))
    folder = tempfile.mkdtemp(prefix="kavorn-near-bench-")
    server = subprocess.Popen([os.path.join(build, "bin", "kavorn-web"), "--listen", "127.0.0.1:0",
                               "--stations", os.path.join(top, "stations")],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    driver = None
    try:
        select.select([server.stdout], [], [], 15)
        url = re.search(r"(http://\S+/)", server.stdout.readline()).group(1)
        before = memory_kb(server.pid)
        serving = []
        for k in range(ROUNDS):
            start = time.perf_counter()
            with urllib.request.urlopen(f"{url}near?zip={QUESTIONS[k % len(QUESTIONS)]}", timeout=30) as reply:
                reply.read()
            serving.append((time.perf_counter() - start) * 1000)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-proxy-server",
                         "--window-size=1280,900", f"--user-data-dir={os.path.join(folder, 'profile')}"]:
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        driver.get(url)
        box = driver.find_element(By.ID, "near-zip")
        drawn = []
        for k in range(ROUNDS):
            box.clear()
            box.send_keys(QUESTIONS[k % len(QUESTIONS)], Keys.ENTER)
            deadline = time.monotonic() + 30
            while driver.execute_script("return window.kavorn.near.drawnMs") is None:
                if time.monotonic() > deadline:
                    raise SystemExit("no answer drawn: " + str(driver.execute_script("return window.kavorn.near.error")))
                time.sleep(0.005)
            drawn.append(driver.execute_script("return window.kavorn.near.drawnMs"))
        after = memory_kb(server.pid)
        print(f"GET /near, served (urllib):     median {statistics.median(serving):7.1f} ms, "
              f"max {max(serving):7.1f} ms over {ROUNDS}")
        print(f"request to drawn answer (page): median {statistics.median(drawn):7.1f} ms, "
              f"max {max(drawn):7.1f} ms over {ROUNDS}")
        print(f"kavorn-web before any lookup:   {before[0]:7d} kB resident")
        print(f"kavorn-web after {2 * ROUNDS} lookups:     {after[0]:7d} kB resident, {after[1]:7d} kB at its peak")
    finally:
        if driver:
            driver.quit()
        server.terminate()
        server.wait(10)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
