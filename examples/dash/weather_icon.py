#!/usr/bin/env python3
"""A weather picture for epd_dash: a sun behind a cloud, drawn with Pillow and written to
standard output as a PNG. A real plugin would draw what a forecast says."""
import sys

from PIL import Image, ImageDraw

picture = Image.new("RGB", (68, 68), "white")
draw = ImageDraw.Draw(picture)
draw.ellipse((6, 6, 42, 42), fill=(200, 0, 0))
draw.ellipse((20, 30, 50, 60), fill="black")
draw.ellipse((36, 24, 64, 52), fill="black")
draw.rectangle((28, 45, 60, 60), fill="black")
picture.save(sys.stdout.buffer, "PNG")
