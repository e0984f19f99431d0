"""PIL pictures through the library's own converter (the one img2epd runs), not Pillow's.

A picture of any mode and size is handed over as 8-bit RGB or RGBA pixels in memory; the
converter's options are keyword arguments named as img2epd's options are:

    fit=True        show the whole picture, scaled to fit, on white (the default)
    crop=True       fill the panel and cut off the overflow evenly
    portrait=True   a 122 x 250 upright picture (default: 250 x 122 landscape)
    rotate=DEGREES  turn the picture clockwise by 0, 90, 180 or 270 first
    turn=HOW        "auto" (the default without rotate): a picture taller than wide on a
                    landscape target is turned a quarter clockwise; "none": not turned
    dither=KIND     "fs" (Floyd-Steinberg), "ordered" (8 x 8 Bayer) or "none"; by default
                    none for drawings in the panel's colours, fs for anything else
    colours=SET     "bwr" (black, white and red, the default) or "bw" (colors= too)
    red=RULE        which pixels may be red: "strong" (the default; colours near the panel's
                    red only, so skin, wood and orange stay black and white), "any" or "none"
    threshold=N     no dithering: black below luminance N (0-256; True: 128), red where
                    R - max(G, B) is at least redness
    redness=N       the red test of threshold (1-255, default 64)
    gamma=G, brightness=F, contrast=F, saturation=F, sharpness=F
                    tone at the panel's size, in this order (1 leaves the picture as it
                    is): gamma 0.1-10, the others 0-10

For Canvas.picture, width=W and height=H give the picture's size on the canvas (by default
its own, made smaller to fit the canvas; one of them 0 follows the picture's shape).
"""
import ctypes
import os
from typing import TYPE_CHECKING, Any, Dict, List, Mapping, NamedTuple, Optional, Tuple

from . import _checks
from ._library import lib as _lib
from .errors import Error

if TYPE_CHECKING:
    from PIL import Image  # type: ignore[import]  # Debian's Pillow has no type information

    from .canvas import Canvas


class Pixels(NamedTuple):
    """One picture's pixels as the converter takes them: rows of width pixels, stride bytes
    apart, 3 bytes a pixel (layout "RGB") or 4 ("RGBA", straight alpha)."""
    data: bytes
    width: int
    height: int
    stride: int
    layout: str

_DITHERS = ("fs", "ordered", "none")
_RED_RULES = ("strong", "any", "none")
_TONES = (("gamma", 0.1, 10.0), ("brightness", 0.0, 10.0), ("contrast", 0.0, 10.0),
          ("saturation", 0.0, 10.0), ("sharpness", 0.0, 10.0))
_FORMATS = {"RGB": 3, "RGBA": 4}  # EpdPixelFormat
_WHY_BYTES = 256
_COLOUR_SETS = ("bwr", "bw")
_ROTATIONS = (0, 90, 180, 270)
_TURNS = ("auto", "none")
_SIXTEEN_BITS = ("I;16", "I;16L", "I;16B", "I;16N", "I")
_WITH_ALPHA = ("RGBA", "RGBa", "LA", "La", "PA")


def convert(image: "Image.Image", **options: Any) -> Tuple[bytes, bytes]:
    """The panel's two planes (black/white, red; 4000 bytes each, as Panel.show takes them,
    img2epd --planes writes them and the built-in pictures are) of a PIL.Image, converted
    with these options."""
    words = option_words(options)
    canvas, rotation = _panel_canvas(pixels(image), words, "--portrait" in words.split())
    return _converter_layout(canvas, rotation)


def panel_canvas(image: "Image.Image", options: Mapping[str, Any]) -> "Canvas":
    """The picture converted onto a canvas of the panel's size: landscape, or portrait with
    portrait=True; what Panel.show shows for a PIL.Image."""
    words = option_words(options)
    return _panel_canvas(pixels(image), words, "--portrait" in words.split())[0]


def panel_canvas_from_file(path: str, options: Mapping[str, Any]) -> "Canvas":
    """A PNG or JPEG file converted by the library's own reader onto a canvas of the panel's
    size (landscape, or portrait with portrait=True): what Panel.show shows for a path."""
    from .canvas import Canvas

    words = option_words(options)
    canvas = Canvas(0 if "--portrait" in words.split() else 90)
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("a path has no zero byte in it")
    handle = ctypes.c_void_p()
    why = ctypes.create_string_buffer(_WHY_BYTES)
    code: int = _lib.epd_picture_load(encoded, 0, 0, words.encode("ascii"),
                                      ctypes.byref(handle), why, _WHY_BYTES)
    if code < 0:
        raise Error(code, detail=why.value.decode("utf-8", "replace"))
    _draw_picture(canvas, 0, 0, handle)
    return canvas


def draw(canvas: "Canvas", x: int, y: int, image: "Image.Image",
         options: Mapping[str, Any]) -> None:
    """Canvas.picture: the converted picture drawn on the canvas at (x, y)."""
    rest = dict(options)
    width = rest.pop("width", None)
    height = rest.pop("height", None)
    words = option_words(rest)
    picture = pixels(image)
    size = _picture_size(picture, width, height, canvas.width, canvas.height)
    _convert_pixels(picture, words, canvas, x, y, *size)


def _picture_size(picture: Pixels, width: object, height: object, canvas_width: int,
                  canvas_height: int) -> Tuple[int, int]:
    """The size a picture takes on a canvas: as asked, or its own made smaller to fit."""
    if width is not None or height is not None:
        wide = 0 if width is None else _checks.integer(width, "width", 0, 4096)
        high = 0 if height is None else _checks.integer(height, "height", 0, 4096)
        if wide == 0 and high == 0:
            raise ValueError("a picture of 0 x 0 pixels has nothing to show")
        return wide, high
    scale = min(1.0, canvas_width / picture.width, canvas_height / picture.height)
    return max(1, round(picture.width * scale)), max(1, round(picture.height * scale))


def _panel_canvas(pixels: Pixels, words: str, portrait: bool) -> Tuple["Canvas", int]:
    from .canvas import Canvas

    rotation = 0 if portrait else 90
    canvas = Canvas(rotation)
    # The panel's size comes from "--portrait" in the words: the call's size is 0 x 0.
    _convert_pixels(pixels, words, canvas, 0, 0, 0, 0)
    return canvas, rotation


def _converter_layout(canvas: "Canvas", rotation: int) -> Tuple[bytes, bytes]:
    """The planes of a canvas of the panel's size in the converter's layout: rows running down
    the landscape picture's columns from its top, which is the core's canvas mirrored."""
    from .canvas import Canvas

    mirrored = Canvas(rotation)
    mirrored.mirror("left-right")
    mirrored.draw(0, 0, canvas)
    return mirrored.planes()


def _convert_pixels(pixels: Pixels, words: str, canvas: "Canvas", x: int, y: int, width: int,
                    height: int) -> None:
    """The one step that reaches the library's converter. pixels: a Pixels (8-bit RGB or
    straight RGBA rows, stride bytes apart); words: the options as img2epd takes them, one
    string ("--crop --dither=fs"). The picture is made at width x height (0 x 0: the panel's
    size) and drawn on the canvas at (x, y). A refusal of the converter raises Error, with its
    reason in the text."""
    handle = ctypes.c_void_p()
    why = ctypes.create_string_buffer(_WHY_BYTES)
    data = ctypes.create_string_buffer(pixels.data, len(pixels.data))
    code: int = _lib.epd_picture_from_pixels(data, pixels.width, pixels.height, pixels.stride,
                                        _FORMATS[pixels.layout], width, height,
                                        words.encode("ascii"), ctypes.byref(handle), why,
                                        _WHY_BYTES)
    if code < 0:
        raise Error(code, detail=why.value.decode("utf-8", "replace"))
    _draw_picture(canvas, x, y, handle)


def _draw_picture(canvas: "Canvas", x: int, y: int, handle: ctypes.c_void_p) -> None:
    """A converted picture drawn on the canvas at (x, y), then freed."""
    try:
        drawn: int = _lib.epd_canvas_picture(canvas._handle, x, y, handle)
        if drawn < 0:
            raise Error(drawn)
    finally:
        _lib.epd_picture_free(handle)


def option_words(given: Mapping[str, Any]) -> str:
    """Keyword arguments as img2epd's options, in a fixed order; TypeError for a name it does
    not have or a value of the wrong kind, ValueError for one out of range."""
    options: Dict[str, Any] = dict(given)
    words: List[str] = []
    fit = _checks.flag(options.pop("fit", False), "fit")
    crop = _checks.flag(options.pop("crop", False), "crop")
    if fit and crop:
        raise ValueError("fit and crop exclude each other")
    if fit:
        words.append("--fit")
    if crop:
        words.append("--crop")
    if _checks.flag(options.pop("portrait", False), "portrait"):
        words.append("--portrait")
    rotate = options.pop("rotate", None)
    if rotate is not None:
        rotate = _checks.integer(rotate, "rotate")
        if rotate not in _ROTATIONS:
            raise ValueError("rotate must be 0, 90, 180 or 270, not %d" % rotate)
        words.append("--rotate=%d" % rotate)
    turn = options.pop("turn", None)
    if turn is not None:
        words.append("--turn=" + _word(turn, "turn", _TURNS))
    dither = options.pop("dither", None)
    if dither is not None:
        words.append("--dither=" + _word(dither, "dither", _DITHERS))
    if "colours" in options and "colors" in options:
        raise TypeError("give colours or colors, not both")
    colours = options.pop("colours", options.pop("colors", None))
    if colours is not None:
        words.append("--colours=" + _word(colours, "colours", _COLOUR_SETS))
    threshold = options.pop("threshold", None)
    if threshold is True:
        words.append("--threshold")
    elif threshold is not None and threshold is not False:
        words.append("--threshold=%d" % _checks.integer(threshold, "threshold", 0, 256))
    redness = options.pop("redness", None)
    if redness is not None:
        words.append("--redness=%d" % _checks.integer(redness, "redness", 1, 255))
    red = options.pop("red", None)
    if red is not None:
        words.append("--red=" + _word(red, "red", _RED_RULES))
    for name, least, most in _TONES:
        value = options.pop(name, None)
        if value is not None:
            words.append("--%s=%s" % (name, repr(_tone(value, name, least, most))))
    if options:
        raise TypeError("unknown conversion option%s: %s (the converter has fit, crop, "
                        "portrait, rotate, turn, dither, red, colours, threshold, redness, gamma, "
                        "brightness, contrast, saturation, sharpness)"
                        % ("s" if len(options) > 1 else "", ", ".join(sorted(options))))
    return " ".join(words)


def _tone(value: object, name: str, least: float, most: float) -> float:
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError("%s must be a number, not %r" % (name, value))
    number = float(value)
    if not least <= number <= most:
        raise ValueError("%s must lie between %g and %g, not %g" % (name, least, most, number))
    return number


def _word(value: object, name: str, words: Tuple[str, ...]) -> str:
    if not isinstance(value, str):
        raise TypeError("%s must be one of %s, not %r" % (name, ", ".join(words), value))
    if value not in words:
        raise ValueError("%s must be one of %s, not %r" % (name, ", ".join(words), value))
    return value


def pixels(image: "Image.Image") -> Pixels:
    """A PIL.Image's pixels as the converter takes them: RGBA where the picture has
    transparency, RGB otherwise.

    16-bit greys (I;16 and its byte orders, and I, which is what Pillow opens a 16-bit grey
    PNG as) keep their high byte, as img2epd reads a 16-bit PNG, where Pillow's own
    conversion would cut every value above 255 to white. A picture's EXIF orientation is
    applied first, as img2epd applies a JPEG's.
    """
    from PIL import Image, ImageOps

    if not isinstance(image, Image.Image):
        raise TypeError("a PIL.Image is needed, not %s" % type(image).__name__)
    if image.width < 1 or image.height < 1:
        raise ValueError("a picture of %d x %d pixels has nothing to show"
                         % (image.width, image.height))
    if image.getexif().get(0x0112, 1) != 1:  # Orientation
        image = ImageOps.exif_transpose(image)
    if image.mode in _SIXTEEN_BITS:
        # value >> 8 (Pillow cuts the quotient towards 0), then below 0 and above 255 cut.
        image = image.convert("I").point(lambda value: value * (1 / 256)).convert("L")
    layout = "RGBA" if _has_alpha(image) else "RGB"
    try:
        converted = image if image.mode == layout else image.convert(layout)
    except ValueError as error:
        raise ValueError("a PIL.Image of mode %s cannot be converted (%s)"
                         % (image.mode, error)) from None
    return Pixels(converted.tobytes(), converted.width, converted.height,
                  converted.width * len(layout), layout)


def _has_alpha(image: "Image.Image") -> bool:
    if image.mode in _WITH_ALPHA:
        return True
    return image.mode in ("P", "L", "RGB", "1") and "transparency" in image.info
