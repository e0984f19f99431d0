"""The 2.13-inch three-colour e-paper panel (122 x 250 pixels, black, white and red) from
Python, over the library's C interface through ctypes: no compiled extension, one package
for every Python 3.

    import epd2in13
    from PIL import Image

    with epd2in13.Panel() as panel:            # the header's panel; asleep and released after
        panel.show(Image.open("photo.jpg"))    # converted by the library's own converter

    canvas = epd2in13.Canvas()                 # 250 x 122 landscape, white
    canvas.text(10, 10, "Hello", 24)
    canvas.rectangle(10, 40, 120, 60, "red", "solid")

Panel, Canvas, convert and the fonts are here; epd2in13.emulator has the panel emulator for
tests and previews. Failures of the library raise epd2in13.Error (.code, .text); a wrong
type raises TypeError, a wrong size or value ValueError.
"""
from . import _library
from .canvas import Canvas, Font, TextResult, font, fonts, text_width
from .errors import (ArgumentError, E_ARGUMENT, E_BUS, E_BUSY_READ, E_CANVAS_SIZE, E_CHIP, E_CLOSED,
                     E_FILE, E_FONT, E_LINE, E_NO_MEMORY, E_NO_SUCH_FONT, E_NOT_ANSWERING, E_OPTION,
                     E_OUTSIDE, E_PICTURE, E_RANGE, E_SPI, E_STOPPED, E_TOO_SOON, Error, Note,
                     error_text)
from .panel import HEIGHT, WIDTH, Panel
from .pictures import convert
from . import emulator

__version__ = _library.VERSION
LIBRARY = _library.PATH  # the C library this package loaded

font8, font12, font16, font20, font24 = (fonts[height] for height in (8, 12, 16, 20, 24))

__all__ = ["ArgumentError", "Canvas", "Error", "Font", "HEIGHT", "Note", "Panel", "TextResult",
           "WIDTH", "convert", "emulator", "error_text", "font",
           "font8", "font12", "font16", "font20", "font24", "fonts", "text_width",
           "E_ARGUMENT", "E_BUS", "E_BUSY_READ", "E_CANVAS_SIZE", "E_CHIP", "E_CLOSED",
           "E_FILE", "E_FONT", "E_LINE", "E_NO_MEMORY", "E_NO_SUCH_FONT", "E_NOT_ANSWERING", "E_OPTION", "E_OUTSIDE",
           "E_PICTURE", "E_RANGE", "E_SPI", "E_STOPPED", "E_TOO_SOON"]
