#!/usr/bin/env python3
"""A status board from Python, typed throughout (mypy --strict passes on it): three values
on a canvas, shown with one full refresh; then two of them change and their boxes are shown
again with one partial refresh. Exits 0 when the panel answered throughout, 1 when it did
not, 2 for an argument it does not take."""
import sys
from typing import Dict, List, Sequence, Tuple

import epd2in13

Box = Tuple[int, int, int, int]  # x, y, width, height on the 250 x 122 landscape canvas
BOXES: Dict[str, Box] = {"inside": (8, 30, 112, 40), "outside": (130, 30, 112, 40),
                         "wind": (8, 78, 234, 38)}


def draw_value(canvas: epd2in13.Canvas, name: str, value: str) -> None:
    """A value in its box, over what the box showed before: its name small, the value large,
    a temperature below zero in red."""
    x, y, width, height = BOXES[name]
    canvas.rectangle(x, y, x + width - 1, y + height - 1, "white", "solid")
    canvas.text(x + 2, y, name, 12)
    canvas.text(x + 2, y + 16, value, 20, "red" if value.startswith("-") else "black")


def board(values: Dict[str, str]) -> epd2in13.Canvas:
    canvas = epd2in13.Canvas()  # 250 x 122 landscape, white
    canvas.rectangle(0, 0, 249, 121, "black", thickness=2)
    canvas.text(0, 6, "Status", 16, box_width=canvas.width, align="centre")
    for name, value in values.items():
        draw_value(canvas, name, value)
    return canvas


def main(argv: Sequence[str]) -> int:
    if len(argv) > 1:  # no options but --help
        asked = list(argv[1:]) in (["--help"], ["-h"])
        (sys.stdout if asked else sys.stderr).write(
            "usage: status_board.py\nShows three values, then two changed ones with one "
            "partial refresh.\n")
        return 0 if asked else 2

    values = {"inside": "21.5 \u00b0C", "outside": "-3.0 \u00b0C", "wind": "12 km/h SW"}
    canvas = board(values)
    try:
        with epd2in13.Panel() as panel:  # asleep and released when the block ends
            panel.show(canvas)
            changed: List[str] = ["inside", "wind"]
            values.update(inside="21.0 \u00b0C", wind="15 km/h W")
            for name in changed:
                draw_value(canvas, name, values[name])
            panel.show_boxes(canvas, [BOXES[name] for name in changed])
    except epd2in13.Error as error:
        print("status_board: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
