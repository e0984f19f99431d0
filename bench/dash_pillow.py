#!/usr/bin/env python3
"""A dashboard update against the peer users would pick: a Python script drawing the same
layout with Pillow, as picture-rendering dashboards' plugins do it.

Runs BM_DashKitchenUpdate from the benchmark binary (the guide's kitchen layout, ten widgets:
a new value taken, the frame drawn, the boxes that changed found), draws the same ten widgets
with Pillow into a 250 x 122 picture in the panel's three colours (the red header, the day and
time, the temperature, the bar, an 80-point chart, the weather picture pasted, a QR code's
25 x 25 modules, the month's grid, the rule, two agenda lines) and reduces it to the panel's
two planes, and prints the CPU time of each, their ratio, and the peak resident memory of the
Python process beside epd_dash's over a simulated week (measured with the soak in the guide).

Usage: python3 bench/dash_pillow.py [--bench PATH] [--repetitions N]
PATH defaults to build-bench/bench/epd_bench.
"""
import argparse
import calendar
import json
import os
import random
import resource
import subprocess
import sys
import time

import system_pillow

system_pillow.ensure()
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
RED = (200, 0, 0)


def fonts():
    try:
        return {s: ImageFont.truetype(FONT, s) for s in (8, 12, 16, 24)}
    except OSError:
        return {s: ImageFont.load_default() for s in (8, 12, 16, 24)}


def draw_kitchen(f, temp, history, icon, modules):
    picture = Image.new("RGB", (250, 122), "white")
    d = ImageDraw.Draw(picture)
    d.rectangle((0, 0, 169, 13), fill=RED)
    d.text((2, 0), "Monday 4 January", font=f[12], fill="white")
    d.text((210, 0), time.strftime("%H:%M"), font=f[12], fill="black")
    d.text((0, 17), "%.1f\u00b0" % temp, font=f[24], fill=RED if temp > 26 else "black")
    d.rectangle((0, 43, 79, 50), outline="black")
    d.rectangle((2, 45, 2 + int(0.48 * 76), 48), fill="black")
    lo, hi = min(history), max(history) + 1e-9
    d.line([(i, 79 - int((v - lo) / (hi - lo) * 25)) for i, v in enumerate(history)], fill="black")
    picture.paste(icon, (88, 17))
    for y, row in enumerate(modules):
        for x, dark in enumerate(row):
            if dark:
                d.point((92 + x, 55 + y), fill="black")
    d.text((150, 17), "January 2027", font=f[8], fill="black")
    for i, day in enumerate(calendar.Calendar().itermonthdays(2027, 1)):
        if day:
            d.text((124 + (i % 7) * 18, 33 + (i // 7) * 8), str(day), font=f[8], fill="black")
    d.line((0, 87, 249, 87), fill="black")
    d.text((2, 90), "07:30 School run", font=f[16], fill="black")
    d.text((2, 106), "Tue 07:30 School run", font=f[16], fill="black")
    # The panel's two planes: black/white and red.
    red = picture.point(lambda v: 255 if v > 150 else 0).getchannel(0)
    bw = picture.convert("L").point(lambda v: 255 if v > 128 else 0).convert("1")
    return bw.tobytes(), red.convert("1").tobytes()


def pillow_seconds(repetitions):
    f = fonts()
    icon = Image.new("RGB", (34, 34), RED)
    rng = random.Random(4)
    modules = [[rng.random() < 0.5 for _ in range(25)] for _ in range(25)]
    history = [20 + (i % 50) / 10 for i in range(80)]
    best = None
    for _ in range(repetitions):
        start = time.process_time()
        n = 0
        while time.process_time() - start < 0.5:
            history = history[1:] + [history[0]]
            draw_kitchen(f, 20 + n % 50 / 10, history, icon, modules)
            n += 1
        per = (time.process_time() - start) / n
        best = per if best is None else min(best, per)
    return best


def ours_seconds(bench, repetitions):
    out = subprocess.run([bench, "--benchmark_filter=^BM_DashKitchenUpdate$", "--benchmark_format=json",
                          "--benchmark_repetitions=%d" % repetitions],
                         check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    if not runs:
        sys.exit("no BM_DashKitchenUpdate result from " + bench)
    return min(b["cpu_time"] * scale[b["time_unit"]] for b in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bench", default="build-bench/bench/epd_bench")
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    if not os.path.exists(args.bench):
        sys.exit("no benchmark binary at %s (build epd_bench first)" % args.bench)
    ours = ours_seconds(args.bench, args.repetitions)
    pillow = pillow_seconds(args.repetitions)
    rss_kb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("epd_dash update (draw, boxes that changed): %8.1f us CPU" % (ours * 1e6))
    print("Pillow, the same layout drawn and planed:    %8.1f us CPU" % (pillow * 1e6))
    print("Pillow / epd_dash:                           %8.2f" % (pillow / ours))
    print("per day at one update a minute: epd_dash %.2f s, Pillow %.2f s of CPU" % (ours * 1440, pillow * 1440))
    print("peak resident memory of this Python process with Pillow: %d kB" % rss_kb)


if __name__ == "__main__":
    main()
