#!/usr/bin/env python3
"""The emulator's frames against Pillow, and what the frames cost the demo.

Runs the demo once on the emulator's virtual clock for its test picture (frame-0002.png, a
palette PNG of 750 x 366 at the default scale 3), times Pillow saving that same three-colour
picture as a palette PNG in-process, runs BM_FramePaletteEncode/3 (our encoder on the same
glass) and BM_DemoProgramFramesCost (the demo as a program, with and without its frames, in
turn) from the benchmark binary, and prints the times and the demo's ratio (goal: at most 2).

Usage: python3 bench/frames_pillow.py [--build DIR] [--repetitions N]
DIR defaults to build-bench; build it with
  cmake -S . -B build-bench -DEPD_BACKEND=sim -DCMAKE_BUILD_TYPE=Release
  cmake --build build-bench --target epd_bench epd_demo
"""
import argparse
import io
import json
import os
import subprocess
import sys
import tempfile
import timeit

import system_pillow

system_pillow.ensure()
from PIL import Image  # noqa: E402

GOAL_RATIO = 2.0  # the demo with its frames, over the demo without, in CPU time


def best_seconds(statement, repetitions):
    timer = timeit.Timer(statement)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repetitions, number=number)) / number


def benchmark(bench, pattern, repetitions):
    out = subprocess.run(
        [bench, "--benchmark_filter=" + pattern, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions],
        check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"]
            if b.get("run_type", "iteration") == "iteration"]
    if not runs:
        sys.exit("no %s result from %s" % (pattern, bench))
    return runs


def seconds(run):
    return run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]


def demo_frame(demo):
    """The demo's test picture as the emulator writes it."""
    with tempfile.TemporaryDirectory() as folder:
        env = {k: v for k, v in os.environ.items() if not k.startswith("EPD_SIM_")}
        env.update(EPD_SIM_CLOCK="virtual", EPD_SIM_FRAMES="frames")
        subprocess.run([demo], cwd=folder, env=env, check=True, capture_output=True)
        with open(os.path.join(folder, "frames", "frame-0002.png"), "rb") as f:
            data = f.read()
    picture = Image.open(io.BytesIO(data))
    picture.load()
    return data, picture


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(root, "build-bench"))
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench", "epd_bench")
    demo = os.path.join(args.build, "epd_demo")
    for program in (bench, demo):
        if not os.access(program, os.X_OK):
            sys.exit("no %s; build it as the docstring says" % program)

    ours_png, picture = demo_frame(demo)
    assert picture.mode == "P" and picture.size == (750, 366), (picture.mode, picture.size)
    colours = sorted(c for _, c in picture.getcolors())
    pillow_png = io.BytesIO()
    picture.save(pillow_png, "PNG")
    pillow = best_seconds(lambda: picture.save(io.BytesIO(), "PNG"), args.repetitions)
    pillow_2bit = best_seconds(lambda: picture.save(io.BytesIO(), "PNG", bits=2), args.repetitions)

    encode = min(seconds(r) for r in benchmark(bench, "^BM_FramePaletteEncode/3$", args.repetitions))
    cost = benchmark(bench, "^BM_DemoProgramFramesCost", 1)[0]

    print("the demo's test picture, 750 x 366, palette indices %s, Pillow %s"
          % (colours, Image.__version__))
    print("  ours (BM_FramePaletteEncode/3)        %8.3f ms  %6d bytes" % (encode * 1e3, len(ours_png)))
    print("  Pillow, palette PNG (8 bits a pixel)  %8.3f ms  %6d bytes" % (pillow * 1e3, len(pillow_png.getvalue())))
    print("  Pillow, palette PNG, bits=2           %8.3f ms" % (pillow_2bit * 1e3))
    print("the demo on the virtual clock, CPU of the process (median of %d runs each, in turn):"
          % cost["iterations"])
    print("  without frames %.2f ms, with its three frames %.2f ms: ratio %.2f"
          % (cost["without_ms"], cost["with_ms"], cost["ratio"]))
    print("goal: the demo with frames at most %.0f times the demo without: %s"
          % (GOAL_RATIO, "met" if cost["ratio"] <= GOAL_RATIO else "not met"))


if __name__ == "__main__":
    main()
