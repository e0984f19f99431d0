#!/usr/bin/env python3
"""The Python package beside the C++ it stands on, in the same minutes:

- the demo's picture drawn on a canvas through the package against BM_DemoPictureOnACanvas
  (the same calls through the core's canvas calls); goal: at most 20 times the C++ time;
- panel.show(image) of a 250 x 122 RGB picture on the emulated header's virtual clock
  against BM_ConvertAndShowPicture (the same picture converted and shown from C++); goal:
  at most twice the C++ time.

Usage: python3 bench/python_package.py [--build DIR] [--repetitions N]
DIR defaults to build-bench; build it with
  cmake -S . -B build-bench -DEPD_BACKEND=sim -DCMAKE_BUILD_TYPE=Release
  cmake --build build-bench --target epd_bench epd2in13_shared
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import timeit

import system_pillow

system_pillow.ensure()
from PIL import Image  # noqa: E402

GOALS = {"demo picture": 20.0, "show a picture": 2.0}


def demo_picture(canvas):
    """app/demo_picture_canvas.cpp's calls, through the package."""
    canvas.clear("white")
    canvas.pixel(2, 0, "black")
    canvas.rectangle(1, 13, 3, 15, "black", "solid")
    canvas.rectangle(2, 37, 6, 41, "black", "solid")
    canvas.rectangle(1, 51, 7, 57, "black", "solid")
    canvas.line(4, 4, 29, 109, "black")
    canvas.line(4, 29, 44, 29, "black")
    canvas.rectangle(14, 4, 54, 44, "black")
    canvas.rectangle(74, 4, 109, 28, "black", "solid")
    canvas.circle(149, 24, 18, "black")
    canvas.circle(215, 24, 18, "red", "solid")
    canvas.text(20, 50, "abcdefg", 12)
    canvas.text(100, 50, "ABCabc012345", 16)
    canvas.text(40, 70, '2.13" E-Paper', 20, "red")
    canvas.text(60, 95, "KORVANTIS", 24, "red")


def bench_picture(path):
    """A photo-like 250 x 122 RGB picture: gradients with grain."""
    noise = Image.effect_noise((250, 122), 40)
    red = Image.linear_gradient("L").rotate(90).resize((250, 122))
    green = Image.linear_gradient("L").resize((250, 122))
    picture = Image.merge("RGB", [Image.blend(red, noise, 0.2), Image.blend(green, noise, 0.2),
                                  noise])
    picture.save(path)
    return picture


def best_seconds(call, repetitions):
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repetitions, number=number)) / number


def cxx_seconds(bench, name, repetitions, picture_path):
    out = subprocess.run(
        [bench, "--benchmark_filter=^%s$" % name, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions],
        check=True, capture_output=True, text=True,
        env=dict(os.environ, EPD_BENCH_PICTURE=picture_path)).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    runs = [b for b in json.loads(out)["benchmarks"]
            if b.get("run_type", "iteration") == "iteration" and "error_occurred" not in b]
    if not runs:
        sys.exit("no %s result from %s" % (name, bench))
    return min(b["real_time"] * scale[b["time_unit"]] for b in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import epd2in13
    from epd2in13 import emulator

    bench = os.path.join(args.build, "bench", "epd_bench")
    with tempfile.TemporaryDirectory() as scratch:
        picture_path = os.path.join(scratch, "picture.png")
        picture = bench_picture(picture_path)

        canvas = epd2in13.Canvas()
        rows = [("demo picture", best_seconds(lambda: demo_picture(canvas), args.repetitions),
                 cxx_seconds(bench, "BM_DemoPictureOnACanvas", args.repetitions, picture_path))]

        emulator.reset(clock="virtual")
        with epd2in13.Panel() as panel:
            panel.clear()
            try:
                panel.show(picture)
            except NotImplementedError as missing:
                python_show = None
                print("show a picture: not measured yet (%s)" % missing)
            else:
                python_show = best_seconds(lambda: panel.show(picture), args.repetitions)
        if python_show is not None:
            rows.append(("show a picture", python_show,
                         cxx_seconds(bench, "BM_ConvertAndShowPicture", args.repetitions,
                                     picture_path)))

    failed = 0
    print("%-16s %12s %12s %8s %6s" % ("", "Python", "C++", "ratio", "goal"))
    for name, python, cxx in rows:
        ratio = python / cxx
        failed += ratio > GOALS[name]
        print("%-16s %10.1f us %10.1f us %8.1f %6s %s" % (
            name, python * 1e6, cxx * 1e6, ratio, "<= %g" % GOALS[name],
            "met" if ratio <= GOALS[name] else "MISSED"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
