#!/usr/bin/env python3
"""The demo picture drawn by this library against the same picture drawn with Pillow.

Runs the benchmark binary for BM_DemoPicture (JSON output), draws the same elements with
Pillow in-process, times that with timeit, and prints both times and their ratio.

Usage: python3 bench/compare_pillow.py [--bench PATH] [--repetitions N]
PATH defaults to build-bench/bench/epd_bench; build it with
  cmake -S . -B build-bench -DEPD_BACKEND=sim -DCMAKE_BUILD_TYPE=Release
  cmake --build build-bench --target epd_bench
"""
import argparse
import json
import os
import subprocess
import sys
import timeit

import system_pillow

system_pillow.ensure()
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

WIDTH, HEIGHT = 250, 122  # the landscape canvas the demo draws on
GOAL_RATIO = 50  # how many times slower Pillow should be, drawing and packing with its bitmap font


def point_box(x, y, size):
    # A centred point of size s covers x - s .. x + s - 2 (the library's point convention).
    return [x - size, y - size, x + size - 2, y + size - 2]


def draw_picture(fonts):
    """The demo's elements in the same places, one 1-bit image per plane (1 = white / no red).
    fonts: the four text lines' fonts, top line first."""
    bw = Image.new("1", (WIDTH, HEIGHT), 1)
    red = Image.new("1", (WIDTH, HEIGHT), 1)
    d_bw = ImageDraw.Draw(bw)
    d_red = ImageDraw.Draw(red)
    for x, y, size in ((3, 1, 1), (3, 15, 2), (5, 40, 3), (5, 55, 4)):
        d_bw.rectangle(point_box(x, y, size), fill=0)
    # Size-1 points land one pixel up and left of the given coordinates.
    d_bw.line([(4, 4), (29, 109)], fill=0)
    d_bw.line([(4, 29), (44, 29)], fill=0)
    d_bw.rectangle([14, 4, 54, 44], outline=0)
    d_bw.rectangle([74, 4, 109, 28], fill=0)  # a filled rectangle leaves out its last row
    d_bw.ellipse([149 - 18, 24 - 18, 149 + 18, 24 + 18], outline=0)
    d_red.ellipse([215 - 18, 24 - 18, 215 + 18, 24 + 18], fill=0)
    d_bw.text((20, 50), "abcdefg", font=fonts[0], fill=0)
    d_bw.text((100, 50), "ABCabc012345", font=fonts[1], fill=0)
    d_red.text((40, 70), '2.13" E-Paper', font=fonts[2], fill=0)
    d_red.text((60, 95), "KORVANTIS", font=fonts[3], fill=0)
    return bw, red


def to_planes(bw, red):
    """The two 4000-byte planes in the panel's layout: 122 columns (16 bytes) x 250 rows."""
    return (bw.transpose(Image.Transpose.ROTATE_270).tobytes(),
            red.transpose(Image.Transpose.ROTATE_270).tobytes())


def best_seconds(statement, repetitions):
    timer = timeit.Timer(statement)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repetitions, number=number)) / number


def ours_seconds(bench, repetitions, name="BM_DemoPicture"):
    """The best time of one benchmark of the binary, in seconds."""
    out = subprocess.run(
        [bench, "--benchmark_filter=^%s$" % name, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions],
        check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    runs = [b for b in json.loads(out)["benchmarks"]
            if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred")]
    if not runs:
        sys.exit("no %s result from %s" % (name, bench))
    return min(b["real_time"] * scale[b["time_unit"]] for b in runs)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=os.path.join(root, "build-bench", "bench", "epd_bench"))
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    if not os.access(args.bench, os.X_OK):
        sys.exit("no benchmark binary at %s; build it as the docstring says" % args.bench)

    # Pillow's built-in bitmap font is one small size; DejaVu Sans Mono Bold (Debian's
    # fonts-dejavu-core, found by name) gives glyphs of the library's four cell heights.
    font_sets = [("built-in bitmap font", [ImageFont.load_default()] * 4)]
    try:
        font_sets.append(("DejaVu Sans Mono Bold 12/16/20/24 px",
                          [ImageFont.truetype("DejaVuSansMono-Bold.ttf", size)
                           for size in (12, 16, 20, 24)]))
    except OSError:
        pass

    ours = ours_seconds(args.bench, args.repetitions)
    print("demo picture, best of %d runs, Pillow %s" % (args.repetitions, Image.__version__))
    print("  this library (BM_DemoPicture)            %9.1f us" % (ours * 1e6))
    bitmap_ratio = None
    for name, fonts in font_sets:
        planes = to_planes(*draw_picture(fonts))
        assert all(len(p) == 4000 for p in planes), [len(p) for p in planes]
        drawing = best_seconds(lambda: draw_picture(fonts), args.repetitions)
        with_planes = best_seconds(lambda: to_planes(*draw_picture(fonts)), args.repetitions)
        print("  Pillow, %s:" % name)
        print("    drawing only                           %9.1f us   ratio Pillow/ours %.2f"
              % (drawing * 1e6, drawing / ours))
        print("    drawing + the two panel planes         %9.1f us   ratio Pillow/ours %.2f"
              % (with_planes * 1e6, with_planes / ours))
        if bitmap_ratio is None:
            bitmap_ratio = with_planes / ours
    print("goal: Pillow with its bitmap font, drawing + planes, at least %d times ours: %s (%.1f)"
          % (GOAL_RATIO, "met" if bitmap_ratio >= GOAL_RATIO else "not met", bitmap_ratio))

if __name__ == "__main__":
    main()
