#!/usr/bin/env python3
"""A line in a loaded font drawn by this library against Pillow drawing the same line.

Runs the benchmark binary for BM_LoadedFontLine (a 30-character line of DejaVu Sans at 17 px
on the panel's canvas, its glyphs cached), times Pillow's ImageDraw.text of the same line
into a 250 x 122 mode "1" image with the same font and size (libraqm layout, as Pillow
chooses it when it is there), and prints both times and their ratio against the goal of 5.

Usage: python3 bench/text_pillow.py [--bench PATH] [--repetitions N]
PATH defaults to build-bench/bench/epd_bench (see compare_pillow.py for the build).
"""
import argparse
import os
import sys

import system_pillow

system_pillow.ensure()
from PIL import Image, ImageDraw, ImageFont, features  # noqa: E402

from compare_pillow import best_seconds  # noqa: E402
import json  # noqa: E402
import subprocess  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LINE = "Grüße aus Köln – 12 °C, leicht"
GOAL_RATIO = 5


def ours_seconds(bench, repetitions):
    out = subprocess.run(
        [bench, "--benchmark_filter=^BM_LoadedFontLine$", "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions],
        check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    runs = [b for b in json.loads(out)["benchmarks"]
            if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred")]
    if not runs:
        sys.exit("no BM_LoadedFontLine result from " + bench)
    return min(b["real_time"] * scale[b["time_unit"]] for b in runs)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=os.path.join(root, "build-bench", "bench", "epd_bench"))
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    if not os.access(args.bench, os.X_OK):
        sys.exit("no benchmark binary at %s; build it as compare_pillow.py says" % args.bench)
    assert len(LINE) == 30, len(LINE)

    font = ImageFont.truetype(FONT, 17)
    image = Image.new("1", (250, 122), 1)
    draw = ImageDraw.Draw(image)
    pillow = best_seconds(lambda: draw.text((0, 10), LINE, font=font, fill=0), args.repetitions)
    ours = ours_seconds(args.bench, args.repetitions)
    layout = "raqm" if features.check("raqm") else "basic"
    print("a 30-character line, DejaVu Sans 17 px, best of %d runs, Pillow %s (%s layout)"
          % (args.repetitions, Image.__version__, layout))
    print("  this library (BM_LoadedFontLine)   %8.2f us" % (ours * 1e6))
    print("  Pillow ImageDraw.text, mode 1      %8.2f us   ratio Pillow/ours %.1f"
          % (pillow * 1e6, pillow / ours))
    print("goal: Pillow at least %d times ours: %s" % (GOAL_RATIO, "met" if pillow / ours >= GOAL_RATIO else "not met"))


if __name__ == "__main__":
    main()
