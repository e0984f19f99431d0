#!/usr/bin/env python3
"""A 12-megapixel JPEG to the panel's two planes: this converter against Pillow.

Makes one 4000 x 3000 JPEG (a test photo enlarged, with grain so that it decodes like a
camera's, quality 90), then times on that same file:
  - ours in-process: the benchmark BM_Jpeg12MpToPlanes (decode scaled in the decoder, crop to
    250 x 122, Floyd-Steinberg into black, white and red, pack the planes);
  - ours as a program: `img2epd --crop --dither fs --planes BW RED PHOTO`, start to exit;
  - Pillow doing the same in-process: open, draft (its decoder scaling), ImageOps.fit,
    quantize(palette=..., dither=FLOYDSTEINBERG), and the two planes packed.

Usage: python3 bench/jpeg_speed.py [--build DIR] [--runs N]
DIR defaults to build-bench (cmake -S . -B build-bench -DEPD_BACKEND=sim
-DCMAKE_BUILD_TYPE=Release; cmake --build build-bench --target epd_bench img2epd)."""
import argparse
import json
import os
import random
import subprocess
import tempfile
import time

import system_pillow

system_pillow.ensure()
from PIL import Image, ImageOps  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTO = os.path.join(HERE, "..", "tests", "fixtures", "photos", "coffee.jpg")
PANEL = (250, 122)
PALETTE = [255, 255, 255, 0, 0, 0, 200, 0, 0]


def make_jpeg(path):
    big = Image.open(PHOTO).convert("RGB").resize((4000, 3000), Image.BICUBIC)
    random.seed(1)
    grain = Image.frombytes("L", (4000, 3000), bytes(random.getrandbits(8) for _ in range(4000 * 3000)))
    grain = Image.merge("RGB", (grain, grain, grain))
    Image.blend(big, grain, 0.12).save(path, quality=90)


def pillow_planes(path):
    im = Image.open(path)
    im.draft("RGB", (PANEL[0] * 2, PANEL[1] * 2))
    im = ImageOps.fit(im.convert("RGB"), PANEL, Image.BOX)
    pal = Image.new("P", (1, 1))
    pal.putpalette(PALETTE + PALETTE[:3] * 253)
    q = im.quantize(palette=pal, dither=Image.Dither.FLOYDSTEINBERG)
    data = q.tobytes()
    # Column by column, 16 bytes a column, most significant bit first; 0 is ink.
    bw, red = bytearray(b"\xff" * 4000), bytearray(b"\xff" * 4000)
    for x in range(PANEL[0]):
        for y in range(PANEL[1]):
            v = data[y * PANEL[0] + x]
            if v:
                (bw if v == 1 else red)[x * 16 + y // 8] &= ~(0x80 >> (y % 8)) & 0xFF
    return bytes(bw), bytes(red)


def best_of(runs, f):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        photo = os.path.join(work, "photo-12mp.jpg")
        make_jpeg(photo)
        print(f"JPEG: 4000 x 3000, {os.path.getsize(photo) / 1e6:.1f} MB")
        out = subprocess.run([os.path.join(args.build, "bench", "epd_bench"),
                              "--benchmark_filter=BM_Jpeg12MpToPlanes", "--benchmark_format=json"],
                             check=True, capture_output=True, text=True,
                             env=dict(os.environ, EPD_BENCH_JPEG=photo)).stdout
        in_process = None
        for b in json.loads(out)["benchmarks"]:
            print(f"ours, in-process ({b['name']}): {b['real_time']:.0f} ms")
            if b["name"] == "BM_Jpeg12MpToPlanes":
                in_process = b["real_time"] / 1000
        program = [os.path.join(args.build, "tools", "img2epd", "img2epd"), "--crop", "--dither", "fs",
                   "--planes", os.path.join(work, "bw"), os.path.join(work, "red"), photo]
        ours = best_of(args.runs, lambda: subprocess.run(program, check=True))
        print(f"ours, img2epd start to exit: {ours * 1000:.0f} ms")
        pillow = best_of(args.runs, lambda: pillow_planes(photo))
        print(f"Pillow, in-process: {pillow * 1000:.0f} ms  (Pillow / ours in-process: "
              f"{pillow / in_process:.2f}; Pillow / img2epd: {pillow / ours:.2f})")


if __name__ == "__main__":
    main()
