#!/usr/bin/env python3
"""A simulated week of the guide's kitchen layout on the emulator's virtual clock, with epd_dash's
resident memory sampled each second from /proc/PID/status: prints the first and last samples,
the largest, the refreshes of the week and the wall time it took. Memory that grows with the
run (a history kept without bound, a leak per fetch) shows as a last sample above the first.

Usage: python3 bench/dash_week.py [--dash PATH] [--days N]   (default build/dash/epd_dash, 7)
"""
import argparse
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dash", default=os.path.join("build", "dash", "epd_dash"))
    parser.add_argument("--days", type=int, default=7)
    args = parser.parse_args()
    env = dict(os.environ, EPD_SIM_CLOCK="virtual", EPD_SIM_FRAMES="off", TZ="UTC")
    started = time.monotonic()
    p = subprocess.Popen([os.path.abspath(args.dash), "--run-for", str(args.days * 86400), "kitchen.toml"],
                         cwd=os.path.join(ROOT, "examples", "dash"), env=env, stderr=subprocess.PIPE, text=True)
    samples = []
    while p.poll() is None:
        kb = rss_kb(p.pid)
        if kb:
            samples.append(kb)
        time.sleep(1)
    err = p.stderr.read()
    if p.returncode != 0 or len(samples) < 3:
        sys.exit("epd_dash failed or ended too soon (%s):\n%s" % (p.returncode, err))
    # The first second is the program starting (the fonts, the first fetches): from the second on.
    print("resident memory: %d kB at 2 s, %d kB at the end, %d kB at most (%d samples)" % (
        samples[1], samples[-1], max(samples[1:]), len(samples)))
    print("%s; %.0f s of wall time for %d simulated days" % (
        err.strip().splitlines()[-1], time.monotonic() - started, args.days))


if __name__ == "__main__":
    main()
