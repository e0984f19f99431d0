#!/usr/bin/env python3
"""Side-by-side pictures of the converter: each picture as it is, what the converter made of
it before red was kept to red pictures and pages got their own threshold, and what it makes
now, each as the panel shows it (250 x 122, drawn twice the size).

Usage: docs/pictures/make.py NOW_IMG2EPD BEFORE_IMG2EPD [OUTPUT_DIR]
  NOW_IMG2EPD     this tree's img2epd (build/tools/img2epd/img2epd)
  BEFORE_IMG2EPD  an img2epd built from the tree before (git archive 54716e0)
  OUTPUT_DIR      default: docs/pictures
The photos are in tests/fixtures/photos and tests/fixtures/pages (see the README there for
their sources and licences); the pages of text, the screenshot and the diagram are drawn here
in DejaVu Sans (fonts-dejavu-core). Needs python3-pil."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import system_pillow  # noqa: E402

system_pillow.ensure()
from PIL import Image, ImageDraw, ImageFilter, ImageFont  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, "..", "..")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

# name, source, conversion options
PICTURES = [
    ("portrait-astronaut", "photos/astronaut.jpg", ["--crop"]),
    ("portrait-camera", "photos/camera.jpg", ["--crop"]),
    ("animal-chelsea", "photos/chelsea.jpg", ["--crop"]),
    ("animal-ladybird", "photos/ladybird.jpg", ["--crop"]),
    ("landscape-dune", "photos/dune.jpg", ["--crop"]),
    ("landscape-meadow", "photos/meadow.jpg", ["--crop"]),
    ("night-hubble", "photos/hubble.jpg", ["--crop"]),
    ("night-storm", "photos/storm.jpg", ["--crop"]),
    ("wood-coffee", "photos/coffee.jpg", ["--crop"]),
    ("wood-planks", "photos/wood.jpg", ["--crop"]),
    ("page-table", "drawn:table", []),
    ("page-light-screenshot", "drawn:screenshot", []),
    ("page-scanned-text", "pages/text.png", []),
    ("logo-scikit-image", "pages/logo.png", []),
    ("drawing-horse", "pages/horse.png", []),
    ("drawing-chart", "drawn:chart", []),
]


def drawn(kind, path):
    """Pages and drawings of our own."""
    im = Image.new("RGB", (500, 244), "white")
    d = ImageDraw.Draw(im)
    if kind == "table":  # a screenshot of a table in grey text
        f = ImageFont.truetype(MONO, 22)
        rows = ["Room   Mon   Tue   Wed", "A-101  9:00  -     14:30", "B-202  -     8:15  -",
                "C-303  11:00 10:00 9:45", "Notes: grey text, light page"]
        for i, row in enumerate(rows):
            d.text((10, 8 + i * 46), row, fill=(120, 120, 120) if i else (60, 60, 60), font=f)
        for i in range(1, 5):
            d.line((0, i * 46, 500, i * 46), fill=(215, 215, 215))
    elif kind == "screenshot":  # a light screenshot: pale grey text on off-white
        im.paste((248, 248, 246), (0, 0, 500, 244))
        f = ImageFont.truetype(FONT, 18)
        d.rectangle((0, 0, 500, 34), fill=(236, 236, 236))
        d.text((12, 7), "Settings  \u203a  Display", fill=(150, 150, 150), font=f)
        for i, line in enumerate(["Brightness        Automatic", "Night light         Off",
                                  "Scale                 100 %", "Resolution    1920 x 1080"]):
            d.text((24, 52 + i * 46), line, fill=(175, 175, 175), font=f)
    else:  # a chart: grey bars, a red line, black axes and labels
        f = ImageFont.truetype(FONT, 16)
        d.line((40, 20, 40, 210, 480, 210), fill="black", width=3)
        values = [60, 95, 80, 130, 150, 120, 170]
        for i, v in enumerate(values):
            x = 60 + i * 60
            d.rectangle((x, 210 - v, x + 36, 209), fill=(150, 150, 150))
            d.text((x + 8, 214), "MTWTFSS"[i], fill="black", font=f)
        d.line([(78 + i * 60, 200 - v) for i, v in enumerate(values)], fill=(210, 20, 30), width=4)
        d.text((50, 0), "Visitors a day", fill="black", font=f)
    im.save(path)


def preview(img2epd, source, options, work, tag):
    out = os.path.join(work, tag + ".png")
    subprocess.run([img2epd, *options, "-o", os.devnull, "--preview", out, source], check=True,
                   stderr=subprocess.DEVNULL)
    im = Image.open(out).convert("RGB")  # at scale 3
    return im.resize((500, 244), Image.NEAREST)


def shown_as_is(source, options):
    im = Image.open(source).convert("RGBA")
    white = Image.new("RGBA", im.size, "white")
    im = Image.alpha_composite(white, im).convert("RGB")
    if "--crop" in options:
        scale = max(500 / im.width, 244 / im.height)
        im = im.resize((round(im.width * scale), round(im.height * scale)), Image.LANCZOS)
        left, top = (im.width - 500) // 2, (im.height - 244) // 2
        return im.crop((left, top, left + 500, top + 244))
    im.thumbnail((500, 244), Image.LANCZOS)
    out = Image.new("RGB", (500, 244), "white")
    out.paste(im, ((500 - im.width) // 2, (244 - im.height) // 2))
    return out


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    now, before = sys.argv[1], sys.argv[2]
    out_dir = sys.argv[3] if len(sys.argv) > 3 else HERE
    with tempfile.TemporaryDirectory() as work:
        for name, source, options in PICTURES:
            if source.startswith("drawn:"):
                path = os.path.join(work, name + ".png")
                drawn(source[6:], path)
            else:
                path = os.path.join(TOP, "tests", "fixtures", source)
            row = Image.new("RGB", (500 * 3 + 16, 244), (128, 128, 128))
            row.paste(shown_as_is(path, options), (0, 0))
            row.paste(preview(before, path, options, work, name + "-before"), (508, 0))
            row.paste(preview(now, path, options, work, name + "-now"), (1016, 0))
            row.save(os.path.join(out_dir, name + ".png"), optimize=True)
            print(name)


if __name__ == "__main__":
    main()
