#!/usr/bin/env python3
"""How bright the converter's photos look on the glass, beside the photos and Pillow's.

For each photo of tests/fixtures/photos, fitted to the panel (250 x 122, Pillow's
ImageOps.fit with a box filter, as `--crop` fills it): the photo's lightness, and the
lightness the glass shows for ours (`show_picture --crop PHOTO` on the emulator) and for
Pillow's quantize(palette=..., dither=FLOYDSTEINBERG). Each 4 x 4 block's mean luminance is
taken as CIELAB L*: for the photo from its sRGB values; for a result from the glass's own
inks (their lightness as image/palette.h gives it), scaled so that the glass's black is 0
and its white 100. The figure is the blocks' average; ours should lie within 6 of the
photo's. With --before a second build's show_picture is measured too (what it was).

Usage: bench/dither_quality.py BUILD_DIR [--before BUILD_DIR] [--out DIR]
  --out  where the side-by-side pictures go (photo, Pillow's, ours as the panel shows them)
Exits 1 when ours is farther than 6 from the photo for some photo. Needs python3-pil."""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

import system_pillow

system_pillow.ensure()
from PIL import Image, ImageOps  # noqa: E402

PANEL = (250, 122)
SHOWN = [(255, 255, 255), (0, 0, 0), (200, 0, 0)]  # the colours the emulator's pictures use
HERE = os.path.dirname(os.path.abspath(__file__))
PHOTOS = sorted(glob.glob(os.path.join(HERE, "..", "tests", "fixtures", "photos", "*.jpg")))
GOAL = 6.0


def glass_lightness():
    """The glass's white, black and red L*, from the one place the tree keeps them."""
    text = open(os.path.join(HERE, "..", "image", "palette.h")).read()
    value = {name: float(v) for name, v in re.findall(r"kGlass(\w+)Lightness = ([\d.]+)", text)}
    return value["White"], value["Black"], value["Red"]


def luminance_of(lightness):
    return ((lightness + 16) / 116) ** 3 if lightness > 8 else lightness / 903.3


def lightness_of(y):
    return 116 * y ** (1 / 3) - 16 if y > 0.008856 else 903.3 * y


def linear(v):
    v /= 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def block_lightness(luminances, scale=None):
    """The average over 4 x 4 blocks of each block's mean luminance as L* (scaled by
    `scale`, a function, when given)."""
    w, h = PANEL
    total, n = 0.0, 0
    for by in range(0, h - 3, 4):
        for bx in range(0, w - 3, 4):
            mean = sum(luminances[(by + j) * w + bx + i] for j in range(4) for i in range(4)) / 16
            total += scale(lightness_of(mean)) if scale else lightness_of(mean)
            n += 1
    return total / n


def photo_figure(photo):
    lum = [0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b) for r, g, b in photo.getdata()]
    return block_lightness(lum)


def glass_figure(result):
    white, black, red = glass_lightness()
    ink = {SHOWN[0]: luminance_of(white), SHOWN[1]: luminance_of(black), SHOWN[2]: luminance_of(red)}
    lum = [ink[p] for p in result.getdata()]
    return block_lightness(lum, lambda l: (l - black) / (white - black) * 100)


def pillow_result(photo):
    palette = Image.new("P", (1, 1))
    flat = [v for c in SHOWN for v in c]
    palette.putpalette(flat + flat[:3] * (256 - len(SHOWN)))
    return photo.quantize(palette=palette, dither=Image.Dither.FLOYDSTEINBERG).convert("RGB")


def our_result(build, photo, work):
    frames = os.path.join(work, "frames")
    env = dict(os.environ, EPD_SIM_FRAMES=frames, EPD_SIM_SCALE="1")
    subprocess.run([os.path.join(build, "examples", "show_picture", "show_picture"), "--crop", photo],
                   check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(os.path.join(frames, "latest.png")).convert("RGB")


def side_by_side(pictures, path):
    w, h = PANEL
    sheet = Image.new("RGB", (len(pictures) * (w + 3) - 3, h), (128, 128, 128))
    for i, p in enumerate(pictures):
        sheet.paste(p, (i * (w + 3), 0))
    sheet.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--before")
    parser.add_argument("--out")
    args = parser.parse_args()
    if args.out:
        os.makedirs(args.out, exist_ok=True)
    print("photo       photo L*  ours (diff)   Pillow (diff)%s" % ("   before (diff)" if args.before else ""))
    missed = 0
    with tempfile.TemporaryDirectory() as work:
        for path in PHOTOS:
            name = os.path.splitext(os.path.basename(path))[0]
            photo = ImageOps.fit(Image.open(path).convert("RGB"), PANEL, Image.BOX)
            source = photo_figure(photo)
            ours_picture = our_result(args.build, path, work)
            ours = glass_figure(ours_picture)
            pillow_picture = pillow_result(photo)
            pillow = glass_figure(pillow_picture)
            line = "%-10s %8.1f  %5.1f (%+5.1f)  %5.1f (%+5.1f)" % (name, source, ours, ours - source, pillow,
                                                                  pillow - source)
            if args.before:
                before = glass_figure(our_result(args.before, path, work))
                line += "  %5.1f (%+5.1f)" % (before, before - source)
            print(line)
            missed += abs(ours - source) > GOAL
            if args.out:
                side_by_side([photo, pillow_picture, ours_picture], os.path.join(args.out, name + ".png"))
    print("goal: ours within %g of the photo: %s" % (GOAL, "met" if not missed else "MISSED (%d)" % missed))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
