#!/usr/bin/env python3
"""A picture already at the canvas's size to three colours: this converter against Pillow.

Each photo of tests/fixtures/photos is fitted to 250 x 122 (Pillow's ImageOps.fit with a box
filter) and saved as a PNG; on that same picture it times
  - ours in-process: BM_ConvertAtCanvasSize (the default options, which dither a photo by
    error diffusion, into the two planes of the canvas's layout);
  - Pillow: quantize(palette=white, black, red, dither=FLOYDSTEINBERG).
It prints both times, best of the repetitions, and their ratio, and exits 1 when a ratio is
above the goal.

Usage: python3 bench/convert_pillow.py [--build DIR] [--repetitions N] [--goal RATIO]
DIR defaults to build-bench (cmake -S . -B build-bench -DEPD_BACKEND=sim
-DCMAKE_BUILD_TYPE=Release; cmake --build build-bench --target epd_bench)."""
import argparse
import glob
import json
import os
import subprocess
import sys
import tempfile
import timeit

import system_pillow

system_pillow.ensure()
from PIL import Image, ImageOps  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTOS = sorted(glob.glob(os.path.join(HERE, "..", "tests", "fixtures", "photos", "*.jpg")))
CANVAS = (250, 122)
PALETTE = [255, 255, 255, 0, 0, 0, 200, 0, 0]


def pillow_seconds(picture, repetitions):
    palette = Image.new("P", (1, 1))
    palette.putpalette(PALETTE + PALETTE[:3] * 253)
    timer = timeit.Timer(lambda: picture.quantize(palette=palette, dither=Image.Dither.FLOYDSTEINBERG))
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repetitions, number=number)) / number


def ours_seconds(bench, picture_path, repetitions):
    out = subprocess.run(
        [bench, "--benchmark_filter=^BM_ConvertAtCanvasSize$", "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions],
        check=True, capture_output=True, text=True,
        env=dict(os.environ, EPD_BENCH_PICTURE=picture_path)).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    runs = [b for b in json.loads(out)["benchmarks"]
            if b.get("run_type", "iteration") == "iteration" and "error_occurred" not in b]
    if not runs:
        sys.exit("no BM_ConvertAtCanvasSize result from " + bench)
    return min(b["real_time"] * scale[b["time_unit"]] for b in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--goal", type=float, default=2.5,
                        help="the highest ratio ours / Pillow that passes (default 2.5)")
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench", "epd_bench")
    if not os.access(bench, os.X_OK):
        sys.exit("no benchmark binary at %s; build it as the docstring says" % bench)
    print("250 x 122 photo to three colours, best of %d, Pillow %s" % (args.repetitions, Image.__version__))
    print("%-10s %10s %10s %8s" % ("photo", "ours", "Pillow", "ours/Pillow"))
    worst = 0.0
    with tempfile.TemporaryDirectory() as work:
        for photo in PHOTOS:
            name = os.path.splitext(os.path.basename(photo))[0]
            picture = ImageOps.fit(Image.open(photo).convert("RGB"), CANVAS, Image.BOX)
            path = os.path.join(work, name + ".png")
            picture.save(path)
            ours = ours_seconds(bench, path, args.repetitions)
            pillow = pillow_seconds(picture, args.repetitions)
            worst = max(worst, ours / pillow)
            print("%-10s %8.0f us %8.0f us %8.2f" % (name, ours * 1e6, pillow * 1e6, ours / pillow))
    print("goal: ours at most %g times Pillow's: %s (worst %.2f)"
          % (args.goal, "met" if worst <= args.goal else "MISSED", worst))
    return 0 if worst <= args.goal else 1


if __name__ == "__main__":
    sys.exit(main())
