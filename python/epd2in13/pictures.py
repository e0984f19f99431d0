"""PIL pictures through the library's own converter (the one img2epd runs), not Pillow's.

A picture of any mode and size is handed over as 8-bit RGB or RGBA pixels in memory; the
converter's options are keyword arguments named as img2epd's options are:

    fit=True        show the whole picture, scaled to fit, on white (the default)
    crop=True       fill the panel and cut off the overflow evenly
    portrait=True   a 122 x 250 upright picture (default: 250 x 122 landscape)
    rotate=DEGREES  turn the picture clockwise by 0, 90, 180 or 270 first
    dither=KIND     "fs" (Floyd-Steinberg), "ordered" (8 x 8 Bayer) or "none"; by default
                    none for drawings in the panel's colours, fs for anything else
    colours=SET     "bwr" (black, white and red, the default) or "bw" (colors= too)
    threshold=N     no dithering: black below luminance N (0-256; True: 128), red where
                    R - max(G, B) is at least redness
    redness=N       the red test of threshold (1-255, default 64)
"""
import collections

from . import _checks

# One picture's pixels as the converter takes them: rows of width pixels, stride bytes
# apart, 3 bytes a pixel (layout "RGB") or 4 ("RGBA", straight alpha).
Pixels = collections.namedtuple("Pixels", "data width height stride layout")

_DITHERS = ("fs", "ordered", "none")
_COLOUR_SETS = ("bwr", "bw")
_ROTATIONS = (0, 90, 180, 270)
_SIXTEEN_BITS = ("I;16", "I;16L", "I;16B", "I;16N", "I")
_WITH_ALPHA = ("RGBA", "RGBa", "LA", "La", "PA")


def convert(image, **options):
    """The panel's two planes (black/white, red; 4000 bytes each, as Panel.show and
    Canvas.planes have them) of a PIL.Image, converted with these options."""
    words = option_words(options)
    return _convert_pixels(pixels(image), words)


def panel_planes(image, options):
    """convert(), and the turn the planes are seen in: 90 (250 x 122) or 0 with portrait."""
    words = option_words(options)
    rotation = 0 if options.get("portrait") else 90
    return _convert_pixels(pixels(image), words), rotation


def draw(canvas, x, y, image, options):
    """Canvas.picture: the converted picture drawn on the canvas at (x, y)."""
    words = option_words(options)
    _convert_pixels(pixels(image), words, canvas, x, y)


def _convert_pixels(pixels, words, canvas=None, x=0, y=0):
    """The one step that reaches the library's converter. pixels: a Pixels (8-bit RGB or
    straight RGBA rows, stride bytes apart); words: the options as img2epd takes them, one
    string ("--crop --dither=fs"). Without a canvas it returns the two planes as bytes, 4000
    each in the converter's layout (as img2epd --planes writes them); with one it draws the
    picture on it at (x, y) and returns None. A refusal of the core raises Error."""
    raise NotImplementedError(
        "converting a PIL.Image needs the core's picture calls (a picture made from pixels in "
        "memory, converted to planes or drawn with epd_canvas_picture), which this build of "
        "the library does not have yet; until then draw on an epd2in13.Canvas, or save the "
        "picture and convert it with img2epd --planes")


def option_words(options):
    """Keyword arguments as img2epd's options, in a fixed order; TypeError for a name it does
    not have or a value of the wrong kind, ValueError for one out of range."""
    options = dict(options)
    words = []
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
    if options:
        raise TypeError("unknown conversion option%s: %s (the converter has fit, crop, "
                        "portrait, rotate, dither, colours, threshold, redness)"
                        % ("s" if len(options) > 1 else "", ", ".join(sorted(options))))
    return " ".join(words)


def _word(value, name, words):
    if not isinstance(value, str):
        raise TypeError("%s must be one of %s, not %r" % (name, ", ".join(words), value))
    if value not in words:
        raise ValueError("%s must be one of %s, not %r" % (name, ", ".join(words), value))
    return value


def pixels(image):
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


def _has_alpha(image):
    if image.mode in _WITH_ALPHA:
        return True
    return image.mode in ("P", "L", "RGB", "1") and "transparency" in image.info
