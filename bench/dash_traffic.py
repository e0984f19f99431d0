#!/usr/bin/env python3
"""What goes to the panel when one value of a dashboard changes, against a full refresh of the
same layout: lgpio calls and SPI bytes of each refresh, counted in the emulator's trace.

Runs epd_dash on the emulator's virtual clock with EPD_SIM_TRACE for the guide's kitchen
layout, with its room's temperature moved once a minute by a command source instead of its
file, and splits the trace at each redraw: the refresh's traffic is everything from the end of
the redraw before it (sleeps left out, busy polls counted). Prints the full refresh, the first
partial one after it (which also puts the shown picture into the RAM the controller compares
against) and the median of the rest.

Usage: python3 bench/dash_traffic.py [--dash PATH]   (default build/dash/epd_dash)
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ONE_VALUE = """
[panel]
full_every = 0
full_minutes = 0
[[source]]
name = "room"
type = "command"
run = ["sh", "-c", "n=$(cat n 2>/dev/null || echo 0); echo $((n+1)) > n; echo \\"{\\\\\\"temp\\\\\\": 2$((n % 10)).5}\\""]
every = 60
"""


def layout(folder):
    kitchen = open(os.path.join(ROOT, "examples", "dash", "kitchen.toml")).read()
    # The clock and the date stay still (a format without minutes): only the value moves.
    kitchen = kitchen.replace('format = "%H:%M"', 'format = "%Y"')
    kitchen = re.sub(r'\[\[source\]\]\nname = "room"\ntype = "file".*?\n\n', "", kitchen, flags=re.S)
    kitchen = re.sub(r"\[panel\].*?\n\n", "", kitchen, flags=re.S)
    for name in ("weather_icon.py", "family.ics"):
        shutil.copy(os.path.join(ROOT, "examples", "dash", name), folder)
    with open(os.path.join(folder, "layout.toml"), "w") as f:
        f.write(ONE_VALUE + kitchen)


def refreshes(trace):
    calls, spi, out, kind = 0, 0, [], None
    for line in open(trace):
        m = re.match(r"# redraw \d+: (\w+) refresh", line)
        if m:
            out.append((m.group(1), calls, spi))
            calls, spi = 0, 0
            continue
        if line.startswith("lg") and not line.startswith("lguSleep"):
            calls += 1
            w = re.match(r"lgSpiWrite\(.*\) = (\d+) dc", line)
            if w:
                spi += int(w.group(1))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dash", default=os.path.join("build", "dash", "epd_dash"))
    args = parser.parse_args()
    dash = os.path.abspath(args.dash)
    with tempfile.TemporaryDirectory() as folder:
        layout(folder)
        env = dict(os.environ, EPD_SIM_CLOCK="virtual", EPD_SIM_FRAMES="off", TZ="UTC",
                   EPD_SIM_TRACE=os.path.join(folder, "trace.txt"))
        done = subprocess.run([dash, "--run-for", "600", "layout.toml"], cwd=folder, env=env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("epd_dash failed:\n" + done.stderr)
        shown = refreshes(os.path.join(folder, "trace.txt"))
    full = [r for r in shown if r[0] == "full"]
    partial = [r for r in shown if r[0] == "partial"]
    if not full or len(partial) < 3:
        sys.exit("too few refreshes in the trace: %s" % shown)
    print("full refresh:                      %4d lgpio calls, %5d SPI bytes" % full[0][1:])
    print("first partial after it:            %4d lgpio calls, %5d SPI bytes" % partial[0][1:])
    print("one value changed (median of %2d):  %4d lgpio calls, %5d SPI bytes" % (
        len(partial) - 1, statistics.median(p[1] for p in partial[1:]), statistics.median(p[2] for p in partial[1:])))


if __name__ == "__main__":
    main()
