#!/usr/bin/env python3
"""Hello from Python on a canvas of the library: the C++ example's weather card (two fonts
with Latin-1 signs, centred and wrapped text, a red sun), shown with one full refresh; the
panel sleeps and is released when the with block ends. Exits 0 when the panel answered."""
import sys

import epd2in13


def main(argv):
    if len(argv) > 1:  # no options but --help
        asked = argv[1:] in (["--help"], ["-h"])
        (sys.stdout if asked else sys.stderr).write(
            "usage: hello_canvas.py\nShows a weather card on the panel with one full refresh.\n")
        return 0 if asked else 2

    canvas = epd2in13.Canvas()  # 250 x 122 landscape, white
    canvas.rectangle(0, 0, 249, 121, "black", thickness=2)
    canvas.text(0, 6, "Z\u00fcrich", 24, box_width=canvas.width, align="centre")
    canvas.circle(40, 62, 18, "red", "solid")
    canvas.text(70, 46, "21 \u00b0C \u00b1 0.5", 20, "red")
    canvas.wrapped_text(8, 80, 234, 36, "Sunny all day, light wind from the south-west, 3 m/s.",
                        12, align="centre")
    try:
        with epd2in13.Panel() as panel:  # opens the GPIO chip and SPI
            panel.show(canvas)
    except epd2in13.Error as error:
        print("hello: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
