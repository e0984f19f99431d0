#!/usr/bin/env python3
"""Hello from Python: a photo beside a caption drawn with Pillow, converted by the library and
shown with one full refresh, then the time in a box of it with a partial refresh of that box.
Exits 0 when the panel answered throughout."""
import sys
import time

from PIL import Image, ImageDraw, ImageOps

import epd2in13

if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
    print("usage: hello.py PHOTO   (a JPEG, PNG or any picture Pillow opens)", file=sys.stderr)
    sys.exit(2)
picture = Image.new("RGB", (250, 122), "white")  # the panel in landscape
picture.paste(ImageOps.fit(Image.open(sys.argv[1]), (110, 122)))
draw = ImageDraw.Draw(picture)
draw.text((118, 12), "Hello from Pillow", fill="black")
draw.rectangle((118, 30, 240, 38), fill="red")
try:
    with epd2in13.Panel() as panel:  # asleep and released when the block ends
        panel.show(picture, dither="ordered")  # ordered dots stay put where nothing changes
        draw.text((120, 95), time.strftime("%H:%M:%S"), fill="black")
        panel.show(picture, mode="partial", box=(118, 90, 123, 21), dither="ordered")
except epd2in13.Error as error:
    sys.exit("hello: %s" % error)
