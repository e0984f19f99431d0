#!/usr/bin/env python3
"""How close the converter's three-colour pictures come to the photos, beside Pillow's.

For each photo: the photo cropped to the panel (250 x 122, Pillow's ImageOps.fit with a box
filter) is the reference. Pillow reduces that to the panel's palette with
quantize(palette=..., dither=FLOYDSTEINBERG); ours is what the emulated panel shows after
`show_picture --crop PHOTO` (its PNG at scale 1). Each picture is then blurred the way the
eye merges dots at a distance (a Gaussian in linear light) and compared with the blurred
reference: the root mean square difference of the 8-bit sRGB values (lower is closer).

Usage: bench/dither_quality.py BUILD_DIR [OUTPUT_DIR]
  BUILD_DIR   a build tree with examples/show_picture/show_picture
  OUTPUT_DIR  where the side-by-side pictures go (default: BUILD_DIR/dither-quality;
              the README shows the ones in docs/pictures)
Needs python3-pil."""
import glob
import math
import os
import subprocess
import sys
import tempfile

import system_pillow

system_pillow.ensure()
from PIL import Image, ImageOps  # noqa: E402

PANEL = (250, 122)
PALETTE = [(255, 255, 255), (0, 0, 0), (200, 0, 0)]  # the panel's, as in image/palette.h
SIGMAS = (1.0, 2.0)
HERE = os.path.dirname(os.path.abspath(__file__))
PHOTOS = sorted(glob.glob(os.path.join(HERE, "..", "tests", "fixtures", "photos", "*.jpg")))

TO_LINEAR = [((v / 255) / 12.92 if v / 255 <= 0.04045 else (((v / 255) + 0.055) / 1.055) ** 2.4)
             for v in range(256)]


def to_srgb(x):
    x = min(max(x, 0.0), 1.0)
    s = 12.92 * x if x <= 0.0031308 else 1.055 * x ** (1 / 2.4) - 0.055
    return s * 255


def kernel(sigma):
    r = int(math.ceil(3 * sigma))
    k = [math.exp(-(i * i) / (2 * sigma * sigma)) for i in range(-r, r + 1)]
    total = sum(k)
    return [v / total for v in k], r


def blur_linear(image, sigma):
    """The picture in linear light, blurred; edges repeat the border pixel."""
    w, h = image.size
    px = image.load()
    k, r = kernel(sigma)
    planes = []
    for c in range(3):
        src = [[TO_LINEAR[px[x, y][c]] for x in range(w)] for y in range(h)]
        across = [[sum(k[i + r] * row[min(max(x + i, 0), w - 1)] for i in range(-r, r + 1))
                   for x in range(w)] for row in src]
        down = [[sum(k[i + r] * across[min(max(y + i, 0), h - 1)][x] for i in range(-r, r + 1))
                 for x in range(w)] for y in range(h)]
        planes.append(down)
    return planes


def distance(a, b):
    total, n = 0.0, 0
    for pa, pb in zip(a, b):
        for ra, rb in zip(pa, pb):
            for va, vb in zip(ra, rb):
                total += (to_srgb(va) - to_srgb(vb)) ** 2
                n += 1
    return math.sqrt(total / n)


def pillow_result(reference):
    palette = Image.new("P", (1, 1))
    flat = [v for c in PALETTE for v in c]
    palette.putpalette(flat + flat[:3] * (256 - len(PALETTE)))
    return reference.quantize(palette=palette, dither=Image.Dither.FLOYDSTEINBERG).convert("RGB")


def our_result(build, photo, work):
    frames = os.path.join(work, "frames")
    env = dict(os.environ, EPD_SIM_FRAMES=frames, EPD_SIM_SCALE="1")
    subprocess.run([os.path.join(build, "examples", "show_picture", "show_picture"), "--crop", photo],
                   check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(os.path.join(frames, "latest.png")).convert("RGB")


def side_by_side(pictures, path, scale=1):
    w, h = PANEL
    gap = 3
    sheet = Image.new("RGB", (len(pictures) * (w * scale + gap) - gap, h * scale), (128, 128, 128))
    for i, p in enumerate(pictures):
        sheet.paste(p.resize((w * scale, h * scale), Image.NEAREST), (i * (w * scale + gap), 0))
    sheet.save(path)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "dither-quality")
    os.makedirs(out, exist_ok=True)
    print("photo        sigma  Pillow  ours   (RMS difference of the blurred pictures, 0-255)")
    worse = 0
    with tempfile.TemporaryDirectory() as work:
        for photo in PHOTOS:
            name = os.path.splitext(os.path.basename(photo))[0]
            reference = ImageOps.fit(Image.open(photo).convert("RGB"), PANEL, Image.BOX)
            pillow = pillow_result(reference)
            ours = our_result(build, photo, work)
            side_by_side([reference, pillow, ours], os.path.join(out, name + ".png"))
            for sigma in SIGMAS:
                blurred = blur_linear(reference, sigma)
                d_pillow = distance(blur_linear(pillow, sigma), blurred)
                d_ours = distance(blur_linear(ours, sigma), blurred)
                worse += d_ours > d_pillow
                print(f"{name:12s} {sigma:5.1f}  {d_pillow:6.1f}  {d_ours:5.1f}")
    print(f"side by side (photo, Pillow, ours) in {out}/")
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main())
