#!/usr/bin/env python3
"""Hello from Python with Pillow: a picture of a photo, a caption and a red bar, converted
by the library and shown with one full refresh; then the time in one box of it, with a
partial refresh of that box only. Exits 0 when the panel answered throughout.

usage: hello.py PHOTO   (any picture Pillow opens: JPEG, PNG, ...)"""
import sys
import time

from PIL import Image, ImageDraw, ImageFont, ImageOps

import epd2in13


def main(argv):
    if len(argv) != 2 or argv[1].startswith("-"):
        asked = argv[1:] in (["--help"], ["-h"])
        (sys.stdout if asked else sys.stderr).write(
            "usage: hello.py PHOTO\nShows the photo with a caption, then the time.\n")
        return 0 if asked else 2

    picture = Image.new("RGB", (250, 122), "white")  # the panel in landscape
    picture.paste(ImageOps.fit(Image.open(argv[1]).convert("RGB"), (110, 122)), (0, 0))
    draw = ImageDraw.Draw(picture)
    font = ImageFont.load_default()
    draw.text((118, 12), "Hello from Pillow", fill="black", font=font)
    draw.rectangle((118, 30, 240, 38), fill=(200, 0, 0))
    draw.text((118, 50), "on the e-paper panel", fill="black", font=font)

    try:
        with epd2in13.Panel() as panel:  # asleep and released when the block ends
            # Ordered dots depend on their place alone: the partial refresh below changes
            # nothing outside its box.
            panel.show(picture, dither="ordered")
            draw.rectangle((118, 90, 240, 110), fill="white")
            draw.text((120, 95), time.strftime("%H:%M:%S"), fill="black", font=font)
            panel.show(picture, mode="partial", box=(118, 90, 123, 21), dither="ordered")
    except epd2in13.Error as error:
        print("hello: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
