#!/usr/bin/env python3
"""Side-by-side pictures of the edges between red and white: white text drawn by Pillow
(anti-aliased) on a red bar, a red logo with soft edges, a grey ramp, and a photo with white
text on a red band (which is dithered), each as it is, as a converter before the change made
it (black along every red-white edge), and as this one makes it, with the default options,
as the panel shows them (250 x 122, drawn twice the size).

Usage: docs/pictures/fringes.py NOW_IMG2EPD BEFORE_IMG2EPD [OUTPUT_DIR [NAME...]]
  OUTPUT_DIR  default: docs/pictures
  NAME        only these pictures (fringes-text, fringes-logo, fringes-ramp, fringes-photo)
Needs python3-pil and fonts-dejavu-core."""
import os
import sys
import tempfile

import make  # noqa: E402  (the side-by-side helpers beside this script)
from make import Image, ImageDraw, ImageFilter, ImageFont  # noqa: E402

BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def text_on_red(path):
    im = Image.new("RGB", (500, 244), "white")
    d = ImageDraw.Draw(im)
    d.rectangle((0, 40, 500, 204), fill=(200, 0, 0))
    d.text((24, 62), "Sale today", fill="white", font=ImageFont.truetype(BOLD, 58))
    d.text((28, 140), "all red labels 30 % off", fill="white", font=ImageFont.truetype(BOLD, 30))
    im.save(path)


def soft_logo(path):
    im = Image.new("RGB", (500, 244), "white")
    d = ImageDraw.Draw(im)
    d.ellipse((170, 22, 330, 222), fill=(255, 0, 0))
    d.ellipse((215, 67, 285, 177), fill="white")
    im.filter(ImageFilter.GaussianBlur(2.5)).save(path)


def grey_ramp(path):
    im = Image.new("RGB", (500, 244), "white")
    d = ImageDraw.Draw(im)
    for i in range(10):
        v = round(i * 255 / 9)
        d.rectangle((i * 50, 0, i * 50 + 49, 243), fill=(v, v, v))
    im.save(path)


def photo_with_a_label(path):
    """A photo of the tree's fixtures (see their README) with a red band across it and white
    text on the band: the photo makes the converter dither the whole picture."""
    photo = Image.open(os.path.join(make.TOP, "tests", "fixtures", "photos", "meadow.jpg")).convert("RGB")
    scale = max(500 / photo.width, 244 / photo.height)
    photo = photo.resize((round(photo.width * scale), round(photo.height * scale)), Image.LANCZOS)
    left, top = (photo.width - 500) // 2, (photo.height - 244) // 2
    im = photo.crop((left, top, left + 500, top + 244))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 150, 500, 226), fill=(200, 0, 0))
    d.text((16, 164), "Open day: Sunday 10-16", fill="white", font=ImageFont.truetype(BOLD, 34))
    im.save(path)


PICTURES = [("fringes-text", text_on_red), ("fringes-logo", soft_logo), ("fringes-ramp", grey_ramp),
            ("fringes-photo", photo_with_a_label)]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    now, before = sys.argv[1], sys.argv[2]
    out_dir = sys.argv[3] if len(sys.argv) > 3 else make.HERE
    only = set(sys.argv[4:])
    with tempfile.TemporaryDirectory() as work:
        for name, draw in PICTURES:
            if only and name not in only:
                continue
            path = os.path.join(work, name + ".png")
            draw(path)
            row = Image.new("RGB", (500 * 3 + 16, 244), (128, 128, 128))
            row.paste(make.shown_as_is(path, []), (0, 0))
            row.paste(make.preview(before, path, [], work, name + "-before"), (508, 0))
            row.paste(make.preview(now, path, [], work, name + "-now"), (1016, 0))
            row.save(os.path.join(out_dir, name + ".png"), optimize=True)
            print(name)


if __name__ == "__main__":
    main()
