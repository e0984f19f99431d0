"""Draws text with Pillow as the reference the library's loaded fonts are held against.

Reads a request file of tab-separated lines (UTF-8):
  image NAME WIDTH HEIGHT                 a white mode "1" image
  text NAME FONT SIZE X Y TEXT            TEXT drawn in black at (X, Y), anchor "la"
  base NAME FONT SIZE X Y TEXT BFONT BSIZE  the same on the baseline of BFONT at BSIZE drawn
                                          at (X, Y): anchor "ls" at Y plus its ascender
  length NAME FONT SIZE TEXT              the advance of TEXT (FreeTypeFont.getlength)
(in TEXT, \\t, \\n and \\\\ stand for a tab, a line feed and a backslash) and writes each
image as OUT_DIR/NAME.pbm and each length as a line of OUT_DIR/NAME.txt. Every text is drawn with ImageDraw.text into the mode "1" image,
with the font loaded by ImageFont.truetype at SIZE and the libraqm layout.

Usage: pillow_text.py REQUEST OUT_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import system_pillow  # noqa: E402

system_pillow.ensure()

from PIL import Image, ImageDraw, ImageFont, features  # noqa: E402


def unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append({"t": "\t", "n": "\n", "\\": "\\"}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pillow_text.py REQUEST OUT_DIR")
    if not features.check("raqm"):
        sys.exit("Pillow has no libraqm layout here: apt-get install libraqm0")
    images, fonts, lengths = {}, {}, {}

    def font(path, size):
        key = (path, int(size))
        if key not in fonts:
            fonts[key] = ImageFont.truetype(path, int(size), layout_engine=ImageFont.Layout.RAQM)
        return fonts[key]

    with open(sys.argv[1], encoding="utf-8") as request:
        for line in request:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "image":
                images[fields[1]] = Image.new("1", (int(fields[2]), int(fields[3])), 1)
            elif fields[0] == "text":
                name, path, size, x, y, text = fields[1:7]
                ImageDraw.Draw(images[name]).text((float(x), float(y)), unescape(text),
                                                  font=font(path, size), fill=0)
            elif fields[0] == "base":
                name, path, size, x, y, text, base_path, base_size = fields[1:9]
                baseline = float(y) + font(base_path, base_size).getmetrics()[0]
                ImageDraw.Draw(images[name]).text((float(x), baseline), unescape(text),
                                                  font=font(path, size), fill=0, anchor="ls")
            elif fields[0] == "length":
                name, path, size, text = fields[1:5]
                lengths[name] = font(path, size).getlength(unescape(text))
            else:
                sys.exit("unknown request line: " + line)
    for name, image in images.items():
        image.save(os.path.join(sys.argv[2], name + ".pbm"))
    for name, length in lengths.items():
        with open(os.path.join(sys.argv[2], name + ".txt"), "w") as out:
            out.write(repr(length) + "\n")


main()
